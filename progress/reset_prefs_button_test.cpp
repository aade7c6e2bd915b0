#include "progress/reset_prefs_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/culture.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/text.h"
#include "progress/cash_hud.h"
#include "progress/owned_trucks_store.h"
#include "progress/truck_database.h"
#include "progress/wallet.h"

namespace game {
namespace {

using engine::LogLevel;
using engine::Vector2;

constexpr Vector2 kResetAll{200, 1000}, kResetCash{200, 880}, kResetCash1234{200, 760},
    kResetOwned{200, 640};

// The garage menu scene with a player who has played a while.
class ResetPrefsButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Culture::SetCurrentForTesting(engine::Culture::English());
        OwnedTrucksStore::Invalidate();
        prefs().SetInt(Wallet::KEY_CASH, 123);
        prefs().SetString(OwnedTrucksStore::KEY, "a,b");
        prefs().SetString("SELECTED_TRUCK_ID", "b");
        prefs().SetInt("STEER_CONTROL_MODE", 1);
        prefs().SetInt("QUALITY_LEVEL", 2);
        ASSERT_TRUE(OwnedTrucksStore::IsOwned("a"));  // the running game holds the set
        ASSERT_TRUE(test.LoadScene("GarageMenu"));
        test.Step();
        label = FindLabel();
        ASSERT_NE(label, nullptr);
    }
    void TearDown() override {
        OwnedTrucksStore::Invalidate();
        engine::Culture::SetCurrentForTesting(std::nullopt);
    }
    engine::PreferenceStore& prefs() { return test.engine().prefs(); }
    engine::Text* FindLabel() {
        for (engine::GameObject* go : test.world().LiveObjects())
            if (go->name() == "Cash")
                return go->GetComponent<engine::Text>();
        return nullptr;
    }
    void Tap(Vector2 at) {
        input.TouchDown(1, at);
        test.Step();
        input.TouchUp(1);
        test.Step();
    }

    engine::TestEngine test{
        {engine::TestEngine::DefaultAssetsRoot() / "test" / "controls", "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    engine::Text* label = nullptr;
};

TEST_F(ResetPrefsButtonTest, ResetAllDeletesEverythingAndStartsOverWith50000) {
    EXPECT_EQ(label->text, "$123");
    label->gameObject()->SetActive(false);  // an inactive label is found too
    const int saves = prefs().SaveCount();
    engine::LogCapture log;
    Tap(kResetAll);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[ResetPrefsButton] Semua Prefs sudah dihapus."));
    EXPECT_EQ(prefs().Keys(), std::vector<std::string>{std::string(Wallet::KEY_CASH)});
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 50000);
    EXPECT_GE(prefs().SaveCount(), saves + 2) << "saved after the deletion and with the cash";
    EXPECT_EQ(label->text, "$50,000") << "shown at once";

    // Ownership is reset in this run too, and the old set is not written back.
    EXPECT_FALSE(OwnedTrucksStore::IsOwned("a"));
    OwnedTrucksStore::Unlock("c");
    EXPECT_EQ(prefs().GetString(OwnedTrucksStore::KEY, ""), "c");
    TruckDatabase db;
    TruckDatabase::Entry first;
    first.id = "a";
    db.trucks.emplace_back(first);
    OwnedTrucksStore::Invalidate();
    prefs().DeleteKey(OwnedTrucksStore::KEY);
    OwnedTrucksStore::EnsureDefaults(&db);
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("a")) << "the defaults are granted again";
}

TEST_F(ResetPrefsButtonTest, ResetCashOnlySetsTheCashAndLogsTheValueAsPassed) {
    const struct {
        Vector2 button;
        int stored;
        const char* line;
    } buttons[] = {
        {kResetCash, 50000, "[ResetPrefsButton] Cash direset jadi 50000"},  // bound without one
        {kResetCash1234, 1234, "[ResetPrefsButton] Cash direset jadi 1234"},
    };
    for (const auto& b : buttons) {
        engine::LogCapture log;
        Tap(b.button);
        EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), b.stored);
        EXPECT_TRUE(log.Has(LogLevel::Info, b.line)) << b.line;
    }
    auto* resets = engine::FindFirstObjectOfType<ResetPrefsButton>();
    engine::LogCapture log;
    resets->ResetCashOnly(-5);
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 0);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[ResetPrefsButton] Cash direset jadi -5"));
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("a")) << "the cash resets leave ownership alone";
}

TEST_F(ResetPrefsButtonTest, ResetOwnedTrucksForgetsTheOwnedSetInThisRunToo) {
    const int saves = prefs().SaveCount();
    engine::LogCapture log;
    Tap(kResetOwned);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[ResetPrefsButton] Daftar owned trucks sudah direset."));
    EXPECT_FALSE(prefs().HasKey(OwnedTrucksStore::KEY));
    EXPECT_EQ(prefs().SaveCount(), saves + 1);
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 123) << "nothing else changes";
    EXPECT_EQ(prefs().GetString("SELECTED_TRUCK_ID", ""), "b");

    EXPECT_FALSE(OwnedTrucksStore::IsOwned("a"));
    OwnedTrucksStore::Unlock("c");
    EXPECT_EQ(prefs().GetString(OwnedTrucksStore::KEY, ""), "c") << "the old set stays deleted";
}

}  // namespace
}  // namespace game
