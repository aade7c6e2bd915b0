#include "progress/truck_database.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace game {
namespace {

using Entry = TruckDatabase::Entry;
using engine::LogLevel;

Entry Row(std::string id) {
    Entry e;
    e.id = std::move(id);
    return e;
}

void Fill(TruckDatabase& db, std::vector<std::optional<Entry>> rows) {
    db.trucks = std::move(rows);
}

TEST(TruckDatabaseTest, NewRowHasTheAuthoringDefaults) {
    const Entry e;
    EXPECT_EQ(e.id, "truck_01");
    EXPECT_EQ(e.displayName, "Truck 01");
    EXPECT_FALSE(e.icon);
    EXPECT_FALSE(e.garagePrefab);
    EXPECT_FALSE(e.gameplayPrefab);
    EXPECT_EQ(e.price, 0);
    EXPECT_FALSE(e.unlockedByDefault);
    EXPECT_TRUE(TruckDatabase().trucks.empty());
}

TEST(TruckDatabaseTest, EmptyCatalogueFindsNothing) {
    const TruckDatabase db;
    EXPECT_EQ(db.Count(), 0);
    for (int index : {INT_MIN, -1, 0, 1, INT_MAX}) {
        EXPECT_EQ(db.GetByIndex(index), nullptr) << index;
        EXPECT_EQ(db.ClampIndex(index), 0) << index;
    }
    for (const char* id : {"", "rusa_bak", "x"}) {
        EXPECT_EQ(db.IndexOfId(id), -1) << id;
        EXPECT_EQ(db.GetById(id), nullptr) << id;
    }
}

TEST(TruckDatabaseTest, GetByIndexClampsToTheRows) {
    TruckDatabase db;
    Fill(db, {Row("a"), Row("b"), Row("c")});
    ASSERT_EQ(db.Count(), 3);
    const struct {
        int index;
        int row;
    } cases[] = {{INT_MIN, 0}, {-5, 0}, {-1, 0}, {0, 0},      {1, 1},
                 {2, 2},       {3, 2},  {7, 2},  {INT_MAX, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(db.GetByIndex(c.index), &*db.trucks[c.row]) << c.index;
        EXPECT_EQ(db.ClampIndex(c.index), c.row) << c.index;
    }
}

TEST(TruckDatabaseTest, DuplicateIdsResolveToTheFirstRow) {
    TruckDatabase db;
    Fill(db, {Row("a"), Row("dup"), Row("b"), Row("dup")});
    EXPECT_EQ(db.IndexOfId("dup"), 1);
    EXPECT_EQ(db.GetById("dup"), &*db.trucks[1]);
}

TEST(TruckDatabaseTest, MissingRowsAreSkipped) {
    TruckDatabase db;
    Fill(db, {std::nullopt, Row("b"), std::nullopt});
    EXPECT_EQ(db.Count(), 3);
    EXPECT_EQ(db.IndexOfId("b"), 1);
    EXPECT_EQ(db.GetById("b"), &*db.trucks[1]);
    for (int index : {-3, 0, 2, 9})
        EXPECT_EQ(db.GetByIndex(index), nullptr) << index;
    EXPECT_EQ(db.GetByIndex(1), &*db.trucks[1]);
}

TEST(TruckDatabaseTest, IdsCompareExactly) {
    TruckDatabase db;
    Fill(db, {Row(""), Row("rusa_bak")});
    for (const char* id : {"Rusa_Bak", "RUSA_BAK", "rusa_ba", "rusa_bak ", " rusa_bak", ""})
        EXPECT_EQ(db.IndexOfId(id), -1) << "'" << id << "'";
    EXPECT_EQ(db.IndexOfId("rusa_bak"), 1);
}

TEST(TruckDatabaseTest, ValidateWarnsAboutIdsTheOwnedListCannotKeep) {
    const struct {
        const char* name;
        std::vector<std::optional<Entry>> rows;
        std::vector<std::string> warnings;
    } cases[] = {
        {"clean, with a missing row", {Row("a"), std::nullopt, Row("b")}, {}},
        {"empty id", {Row("a"), Row("")}, {"[TruckDatabase] Row 1 has an empty id"}},
        {"duplicates",
         {Row("a"), Row("b"), Row("a"), Row("a")},
         {"[TruckDatabase] Row 2 repeats id 'a' of row 0",
          "[TruckDatabase] Row 3 repeats id 'a' of row 0"}},
        {"comma",
         {Row("a,b")},
         {"[TruckDatabase] Row 0 id 'a,b' contains ',' and cannot be stored as owned"}},
        {"blanks",
         {Row(" a"), Row("b\t")},
         {"[TruckDatabase] Row 0 id ' a' begins or ends with blanks and cannot be stored as owned",
          "[TruckDatabase] Row 1 id 'b\t' begins or ends with blanks and cannot be stored as "
          "owned"}},
    };
    for (const auto& c : cases) {
        TruckDatabase db;
        db.trucks = c.rows;
        engine::LogCapture log;
        EXPECT_EQ(db.Validate(), c.warnings.empty()) << c.name;
        EXPECT_EQ(log.Lines(LogLevel::Warning), c.warnings) << c.name;
        EXPECT_EQ(log.entries().size(), c.warnings.size()) << c.name;
    }
}

TEST(TruckDatabaseTest, OnLoadedValidates) {
    TruckDatabase db;
    Fill(db, {Row("a"), Row("a")});
    engine::LogCapture log;
    db.OnLoaded();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[TruckDatabase] Row 1 repeats id 'a' of row 0"));
}

}  // namespace
}  // namespace game
