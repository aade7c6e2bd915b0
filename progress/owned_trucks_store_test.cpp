#include "progress/owned_trucks_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "progress/truck_database.h"

namespace game {
namespace {

using Entry = TruckDatabase::Entry;
using Rows = std::vector<std::optional<Entry>>;

Entry Row(std::string id, bool by_default = false) {
    Entry e;
    e.id = std::move(id);
    e.unlockedByDefault = by_default;
    return e;
}

std::unique_ptr<TruckDatabase> Catalogue(Rows rows) {
    auto db = std::make_unique<TruckDatabase>();
    db->trucks = std::move(rows);
    return db;
}

constexpr const char* kAbsent = "<absent>";

class OwnedTrucksStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Prefs::SetCurrent(store_.get());
        OwnedTrucksStore::Invalidate();
    }
    void TearDown() override {
        OwnedTrucksStore::Invalidate();
        engine::Prefs::SetCurrent(nullptr);
    }

    // Starts a run with this stored list (nullptr: no key).
    void StartWith(const char* stored) {
        OwnedTrucksStore::Invalidate();
        store_->DeleteAll();
        if (stored)
            store_->SetString(OwnedTrucksStore::KEY, stored);
    }
    std::string Stored() const { return store_->GetString(OwnedTrucksStore::KEY, kAbsent); }
    // The loaded set as Save writes it.
    std::string Loaded() {
        OwnedTrucksStore::IsOwned("x");
        OwnedTrucksStore::Save();
        return Stored();
    }

    std::unique_ptr<engine::PreferenceStore> store_ = engine::PreferenceStore::InMemory();
};

TEST_F(OwnedTrucksStoreTest, KeyName) {
    EXPECT_EQ(OwnedTrucksStore::KEY, "OWNED_TRUCK_IDS");
}

TEST_F(OwnedTrucksStoreTest, LoadsTrimmedNonEmptyPiecesOnce) {
    const struct {
        const char* stored;
        const char* loaded;
    } cases[] = {
        {"a, b,,c ", "a,b,c"},
        {"", ""},
        {",,, ,", ""},
        {"a,a, a ,a", "a"},
        {"B,b", "B,b"},
        {"\t a \n,\xC2\xA0"
         "b\xE3\x80\x80",
         "a,b"},
        {"c,a,b", "c,a,b"},
    };
    for (const auto& c : cases) {
        StartWith(c.stored);
        EXPECT_EQ(Loaded(), c.loaded) << "'" << c.stored << "'";
    }
}

TEST_F(OwnedTrucksStoreTest, IsOwnedComparesExactly) {
    StartWith("a, b,,c ");
    for (const char* id : {"a", "b", "c"})
        EXPECT_TRUE(OwnedTrucksStore::IsOwned(id)) << id;
    for (const char* id : {"", " b", "A", "d", "a,b"})
        EXPECT_FALSE(OwnedTrucksStore::IsOwned(id)) << "'" << id << "'";
}

TEST_F(OwnedTrucksStoreTest, StoreIsReadOncePerRun) {
    StartWith("a");
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("a"));
    store_->DeleteKey(OwnedTrucksStore::KEY);
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("a"));
    // The next save writes the in-memory set back over the deletion.
    OwnedTrucksStore::Unlock("b");
    EXPECT_EQ(Stored(), "a,b");

    store_->SetString(OwnedTrucksStore::KEY, "z");
    EXPECT_FALSE(OwnedTrucksStore::IsOwned("z"));
    OwnedTrucksStore::Invalidate();
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("z"));
    EXPECT_FALSE(OwnedTrucksStore::IsOwned("a"));
}

TEST_F(OwnedTrucksStoreTest, SaveBeforeLoadingWritesNothing) {
    StartWith("a, b");
    OwnedTrucksStore::Save();
    EXPECT_EQ(Stored(), "a, b");
    EXPECT_EQ(store_->SaveCount(), 0);
}

TEST_F(OwnedTrucksStoreTest, UnlockSavesOnlyNewIds) {
    StartWith("a");
    OwnedTrucksStore::Unlock("b");
    EXPECT_EQ(Stored(), "a,b");
    EXPECT_EQ(store_->SaveCount(), 1);
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("b"));

    store_->SetString(OwnedTrucksStore::KEY, "marker");
    for (const char* id : {"a", "b", ""})
        OwnedTrucksStore::Unlock(id);
    EXPECT_EQ(Stored(), "marker");
    EXPECT_EQ(store_->SaveCount(), 1);
}

TEST_F(OwnedTrucksStoreTest, UnlockOfEmptyIdOnFreshInstallWritesNothing) {
    StartWith(nullptr);
    OwnedTrucksStore::Unlock("");
    EXPECT_FALSE(store_->HasKey(OwnedTrucksStore::KEY));
    EXPECT_EQ(store_->SaveCount(), 0);
}

TEST_F(OwnedTrucksStoreTest, EnsureDefaultsGrantsTheStartingTrucks) {
    const struct {
        const char* name;
        Rows rows;
        const char* stored;  // nullptr: no key
        const char* after;
        int saves;
    } cases[] = {
        {"no row owned from the start grants row 0",
         {Row("a"), Row("b"), Row("c")},
         nullptr,
         "a",
         1},
        {"rows 1 and 2 owned from the start",
         {Row("a"), Row("b", true), Row("c", true)},
         nullptr,
         "b,c",
         1},
        {"starting rows already owned",
         {Row("a"), Row("b", true), Row("c", true)},
         "c,b",
         "c,b",
         0},
        {"a present row already owned", {Row("a"), Row("b")}, "b", "b", 0},
        {"only ids of an older catalogue owned", {Row("a"), Row("b")}, "old", "old,a", 1},
        {"older ids and a starting row", {Row("a"), Row("b", true)}, "old", "old,b", 1},
        {"missing row 0 and nothing owned", {std::nullopt, Row("b")}, nullptr, kAbsent, 0},
        {"missing rows skipped", {std::nullopt, Row("b", true), std::nullopt}, nullptr, "b", 1},
        {"duplicate starting ids collapse", {Row("a", true), Row("a", true)}, nullptr, "a", 1},
    };
    for (const auto& c : cases) {
        StartWith(c.stored);
        const auto db = Catalogue(c.rows);
        const int saves = store_->SaveCount();
        OwnedTrucksStore::EnsureDefaults(db.get());
        EXPECT_EQ(Stored(), c.after) << c.name;
        EXPECT_EQ(store_->SaveCount(), saves + c.saves) << c.name;
        store_->DeleteAll();
        EXPECT_EQ(Loaded(), std::string(c.after) == kAbsent ? "" : c.after) << c.name;
    }
}

TEST_F(OwnedTrucksStoreTest, EnsureDefaultsWithoutRowsDoesNothing) {
    const auto empty = Catalogue({});
    const TruckDatabase* catalogues[] = {nullptr, empty.get()};
    for (const TruckDatabase* db : catalogues) {
        StartWith(nullptr);
        OwnedTrucksStore::EnsureDefaults(db);
        EXPECT_FALSE(store_->HasKey(OwnedTrucksStore::KEY));
        EXPECT_EQ(store_->SaveCount(), 0);
    }
}

TEST_F(OwnedTrucksStoreTest, FirstOwnedIndexOrClampedFallback) {
    const struct {
        const char* owned;
        int fallback;
        int index;
    } cases[] = {
        {"", 9, 2},    {"", -4, 0},     {"", 1, 1},    {"c", 0, 2},
        {"c,b", 0, 1}, {"old,c", 0, 2}, {"old", 9, 2}, {"a,b,c", 2, 0},
    };
    const auto db = Catalogue({Row("a"), Row("b"), Row("c")});
    for (const auto& c : cases) {
        StartWith(c.owned);
        EXPECT_EQ(OwnedTrucksStore::GetFirstOwnedIndex(db.get(), c.fallback), c.index)
            << c.owned << " / " << c.fallback;
    }
    StartWith("");
    EXPECT_EQ(OwnedTrucksStore::GetFirstOwnedIndex(db.get()), 0);
}

TEST_F(OwnedTrucksStoreTest, FirstOwnedIndexSkipsMissingRows) {
    StartWith("b");
    const auto db = Catalogue({std::nullopt, Row("a"), Row("b")});
    EXPECT_EQ(OwnedTrucksStore::GetFirstOwnedIndex(db.get(), 0), 2);
}

TEST_F(OwnedTrucksStoreTest, FirstOwnedIndexWithoutRowsIsZero) {
    StartWith("a");
    const auto empty = Catalogue({});
    EXPECT_EQ(OwnedTrucksStore::GetFirstOwnedIndex(nullptr, 5), 0);
    EXPECT_EQ(OwnedTrucksStore::GetFirstOwnedIndex(empty.get(), 5), 0);
    EXPECT_EQ(OwnedTrucksStore::GetFirstOwnedIndex(empty.get(), -5), 0);
}

}  // namespace
}  // namespace game
