#include "progress/selected_truck_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "progress/truck_database.h"

namespace game {
namespace {

using engine::LogLevel;
using Entry = TruckDatabase::Entry;

std::unique_ptr<TruckDatabase> Catalogue(std::vector<std::optional<Entry>> rows) {
    auto db = std::make_unique<TruckDatabase>();
    db->trucks = std::move(rows);
    return db;
}

Entry Row(std::string id) {
    Entry e;
    e.id = std::move(id);
    return e;
}

class SelectedTruckStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Prefs::SetCurrent(store_.get()); }
    void TearDown() override { engine::Prefs::SetCurrent(nullptr); }

    void StoreSelection(std::optional<std::string> id, std::optional<int> index) {
        store_->DeleteAll();
        if (id)
            store_->SetString(SelectedTruckStore::KEY_ID, *id);
        if (index)
            store_->SetInt(SelectedTruckStore::KEY_INDEX, *index);
    }

    std::unique_ptr<engine::PreferenceStore> store_ = engine::PreferenceStore::InMemory();
};

TEST_F(SelectedTruckStoreTest, KeyNames) {
    EXPECT_EQ(SelectedTruckStore::KEY_ID, "SELECTED_TRUCK_ID");
    EXPECT_EQ(SelectedTruckStore::KEY_INDEX, "SELECTED_TRUCK_INDEX");
}

TEST_F(SelectedTruckStoreTest, SaveWritesIdWhenGivenAndIndexNoLessThanZero) {
    const struct {
        std::optional<std::string> old_id;
        std::string id;
        int index;
        std::optional<std::string> stored_id;
        int stored_index;
        std::string line;
    } cases[] = {
        {"old", "", 2, "old", 2, "[SelectedTruckStore] Saved -> ID='', INDEX=2"},
        {"old", "", -3, "old", 0, "[SelectedTruckStore] Saved -> ID='', INDEX=-3"},
        {std::nullopt, "", 1, std::nullopt, 1, "[SelectedTruckStore] Saved -> ID='', INDEX=1"},
        {"old", "b", 1, "b", 1, "[SelectedTruckStore] Saved -> ID='b', INDEX=1"},
        {std::nullopt, "c", INT_MIN, "c", 0,
         "[SelectedTruckStore] Saved -> ID='c', INDEX=-2147483648"},
    };
    for (const auto& c : cases) {
        StoreSelection(c.old_id, 7);
        const int saves = store_->SaveCount();
        engine::LogCapture log;
        SelectedTruckStore::Save(c.id, c.index);
        EXPECT_EQ(store_->HasKey(SelectedTruckStore::KEY_ID), c.stored_id.has_value()) << c.line;
        if (c.stored_id) {
            EXPECT_EQ(SelectedTruckStore::LoadId(), *c.stored_id) << c.line;
        }
        EXPECT_EQ(store_->GetInt(SelectedTruckStore::KEY_INDEX, -99), c.stored_index) << c.line;
        EXPECT_EQ(store_->SaveCount(), saves + 1) << c.line;
        EXPECT_EQ(log.Lines(LogLevel::Info), std::vector<std::string>{c.line});
    }
}

TEST_F(SelectedTruckStoreTest, LoadIdIsEmptyWhenNothingIsStored) {
    EXPECT_EQ(SelectedTruckStore::LoadId(), "");
    StoreSelection("b", std::nullopt);
    EXPECT_EQ(SelectedTruckStore::LoadId(), "b");
}

TEST_F(SelectedTruckStoreTest, LoadIndexPrefersIdThenStoredIndexThenFallback) {
    const struct {
        std::optional<std::string> id;
        std::optional<int> index;
        std::optional<int> fallback;  // none: the default argument
        int result;
        std::string line;
    } cases[] = {
        {"a", 2, 2, 0, "[SelectedTruckStore] Load: matched by ID 'a' -> idx 0"},
        {"dup", 0, 0, 1, "[SelectedTruckStore] Load: matched by ID 'dup' -> idx 1"},
        {"gone", 5, std::nullopt, 0, "[SelectedTruckStore] Load: fallback DEFAULT 0"},
        {std::nullopt, 1, 0, 1, "[SelectedTruckStore] Load: fallback stored INDEX 1"},
        {"", 1, 0, 1, "[SelectedTruckStore] Load: fallback stored INDEX 1"},
        {"A", 2, 0, 2, "[SelectedTruckStore] Load: fallback stored INDEX 2"},
        {"gone", 3, 1, 1, "[SelectedTruckStore] Load: fallback DEFAULT 1"},
        {"gone", 5, 9, 2, "[SelectedTruckStore] Load: fallback DEFAULT 2"},
        {std::nullopt, -1, -4, 0, "[SelectedTruckStore] Load: fallback DEFAULT 0"},
        {std::nullopt, std::nullopt, 1, 1, "[SelectedTruckStore] Load: fallback DEFAULT 1"},
    };
    const auto db = Catalogue({Row("a"), Row("dup"), Row("dup")});
    for (const auto& c : cases) {
        StoreSelection(c.id, c.index);
        engine::LogCapture log;
        const int result = c.fallback ? SelectedTruckStore::LoadIndex(db.get(), *c.fallback)
                                      : SelectedTruckStore::LoadIndex(db.get());
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(log.Lines(LogLevel::Info), std::vector<std::string>{c.line});
    }
}

TEST_F(SelectedTruckStoreTest, LoadIndexSkipsMissingRowsWhenMatchingId) {
    StoreSelection("b", 0);
    const auto db = Catalogue({std::nullopt, Row("b")});
    EXPECT_EQ(SelectedTruckStore::LoadIndex(db.get()), 1);
}

TEST_F(SelectedTruckStoreTest, LoadIndexWithoutRowsIsZeroAndSilent) {
    StoreSelection("a", 2);
    const auto empty = Catalogue({});
    engine::LogCapture log;
    EXPECT_EQ(SelectedTruckStore::LoadIndex(nullptr, 5), 0);
    EXPECT_EQ(SelectedTruckStore::LoadIndex(empty.get(), 5), 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(SelectedTruckStoreTest, SelectionFollowsItsTruckWhenTheCatalogueIsReordered) {
    {
        engine::LogCapture quiet;
        SelectedTruckStore::Save("b", 1);
    }
    const auto reordered = Catalogue({Row("c"), Row("a"), Row("b")});
    EXPECT_EQ(SelectedTruckStore::LoadIndex(reordered.get()), 2);
    const auto without_b = Catalogue({Row("c"), Row("a")});
    EXPECT_EQ(SelectedTruckStore::LoadIndex(without_b.get()), 1);
}

}  // namespace
}  // namespace game
