#include "progress/start_cash_initializer.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/data/testing.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/game_object.h"
#include "progress/wallet.h"

namespace game {
namespace {

TEST(StartCashInitializerTest, SetsTheStartingCashWhenCreated) {
    engine::TestEngine test;
    engine::PreferenceStore& prefs = test.engine().prefs();
    const struct {
        std::optional<int> stored;
        bool onlyIfMissing;
        int startingCash;
        int balance;
    } cases[] = {
        {std::nullopt, true, 50000, 50000}, {120, true, 50000, 120}, {120, false, 50000, 50000},
        {std::nullopt, false, 777, 777},    {120, false, -5, 0},     {0, true, 50000, 0},
    };
    for (const auto& c : cases) {
        prefs.DeleteAll();
        if (c.stored)
            prefs.SetInt(Wallet::KEY_CASH, *c.stored);
        engine::GameObject* go = engine::GameObject::Create("Start");
        go->SetActive(false);
        auto* init = go->AddComponent<StartCashInitializer>();
        init->onlyIfMissing = c.onlyIfMissing;
        init->startingCash = c.startingCash;
        const int saves = prefs.SaveCount();
        go->SetActive(true);  // created
        EXPECT_EQ(prefs.GetInt(Wallet::KEY_CASH, -99), c.balance)
            << c.stored.value_or(-1) << " " << c.onlyIfMissing << " " << c.startingCash;
        const bool writes = !c.onlyIfMissing || !c.stored;
        EXPECT_EQ(prefs.SaveCount(), saves + (writes ? 1 : 0));
    }
}

TEST(StartCashInitializerTest, AlwaysSettingItResetsTheBalanceEachTimeItIsMade) {
    engine::TestEngine test;
    for (int spent : {10, 49999}) {
        engine::GameObject* go = engine::GameObject::Create("Start");
        go->SetActive(false);
        go->AddComponent<StartCashInitializer>()->onlyIfMissing = false;
        go->SetActive(true);
        EXPECT_EQ(Wallet::GetCash(), 50000);
        Wallet::SetCash(spent);
        engine::Destroy(go);
        test.Step();
    }
}

}  // namespace
}  // namespace game
