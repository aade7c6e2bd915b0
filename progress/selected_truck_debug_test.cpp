#include "progress/selected_truck_debug.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/game_object.h"
#include "progress/selected_truck_store.h"

namespace game {
namespace {

TEST(SelectedTruckDebugTest, LogsTheStoredSelectionWhenEnabled) {
    engine::TestEngine test;
    engine::PreferenceStore& prefs = test.engine().prefs();
    auto catalogue = std::make_unique<TruckDatabase>();
    for (const char* id : {"a", "b", "c"}) {
        TruckDatabase::Entry e;
        e.id = id;
        catalogue->trucks.emplace_back(e);
    }
    auto empty = std::make_unique<TruckDatabase>();
    const struct {
        TruckDatabase* db;
        const char* id;  // nullptr: none stored
        std::optional<int> index;
        const char* line;
    } cases[] = {
        {catalogue.get(), "b", std::nullopt,
         "[SelectedTruckDebug] Loaded -> ID='b', INDEX=1, DBCount=3"},
        {catalogue.get(), nullptr, 2, "[SelectedTruckDebug] Loaded -> ID='', INDEX=2, DBCount=3"},
        {catalogue.get(), "gone", 9,
         "[SelectedTruckDebug] Loaded -> ID='gone', INDEX=0, DBCount=3"},
        {nullptr, "b", 1, "[SelectedTruckDebug] Loaded -> ID='b', INDEX=0, DBCount=0"},
        {empty.get(), "b", 1, "[SelectedTruckDebug] Loaded -> ID='b', INDEX=0, DBCount=0"},
    };
    engine::GameObject* go = engine::GameObject::Create("Debug");
    go->SetActive(false);
    auto* debug = go->AddComponent<SelectedTruckDebug>();
    for (const auto& c : cases) {
        prefs.DeleteAll();
        if (c.id)
            prefs.SetString(SelectedTruckStore::KEY_ID, c.id);
        if (c.index)
            prefs.SetInt(SelectedTruckStore::KEY_INDEX, *c.index);
        debug->db = c.db;
        engine::LogCapture log;
        go->SetActive(true);
        EXPECT_TRUE(log.Has(engine::LogLevel::Info, c.line)) << c.line;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
        go->SetActive(false);
    }
}

}  // namespace
}  // namespace game
