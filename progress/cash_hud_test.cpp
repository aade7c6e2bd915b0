#include "progress/cash_hud.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/core/culture.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/text_label.h"
#include "progress/start_cash_initializer.h"
#include "progress/wallet.h"

namespace game {
namespace {

using engine::Culture;

class CashHUDTest : public ::testing::Test {
  protected:
    void SetUp() override { Culture::SetCurrentForTesting(Culture::English()); }
    void TearDown() override { Culture::SetCurrentForTesting(std::nullopt); }

    CashHUD* MakeHud() {
        engine::GameObject* go = engine::GameObject::Create("Cash");
        label = go->AddComponent<engine::TextLabel>();
        go->SetActive(false);  // its label is set before it is first enabled
        auto* hud = go->AddComponent<CashHUD>();
        hud->cashText = label;
        go->SetActive(true);
        return hud;
    }
    engine::PreferenceStore& prefs() { return test.engine().prefs(); }

    engine::TestEngine test;
    engine::TextLabel* label = nullptr;
};

TEST_F(CashHUDTest, ShowsThePrefixAndTheBalanceInDigitGroupsOfTheCulture) {
    CashHUD* hud = MakeHud();
    const struct {
        Culture culture;
        const char* prefix;
        int cash;
        const char* shown;
    } cases[] = {
        {Culture::English(), "$", 1234567, "$1,234,567"},
        {Culture::Indonesian(), "$", 1234567, "$1.234.567"},
        {Culture::English(), "$", 0, "$0"},
        {Culture::English(), "$", 999, "$999"},
        {Culture::Indonesian(), "Rp ", 50000, "Rp 50.000"},
        {Culture::English(), "", INT_MAX, "2,147,483,647"},
    };
    for (const auto& c : cases) {
        Culture::SetCurrentForTesting(c.culture);
        hud->prefix = c.prefix;
        Wallet::SetCash(c.cash);
        hud->Refresh();
        EXPECT_EQ(label->text, c.shown);
    }
}

TEST_F(CashHUDTest, ShownWhenEnabledAndRefreshedEveryHalfSecondOfGameTime) {
    CashHUD* hud = MakeHud();
    EXPECT_EQ(label->text, "$5,000") << "a fresh install: the label's read writes 5000";
    Wallet::SetCash(7000);
    test.Step(24);  // 0.4 s
    EXPECT_EQ(label->text, "$5,000");
    test.Step(12);
    EXPECT_EQ(label->text, "$7,000");

    Wallet::SetCash(9000);
    engine::Time::SetTimeScale(0);  // photo mode
    test.Step(120);
    EXPECT_EQ(label->text, "$7,000");
    engine::Time::SetTimeScale(1);
    test.Step(36);
    EXPECT_EQ(label->text, "$9,000");

    hud->gameObject()->SetActive(false);
    Wallet::SetCash(1);
    hud->gameObject()->SetActive(true);
    EXPECT_EQ(label->text, "$1") << "at once when enabled";
}

TEST_F(CashHUDTest, WithoutALabelNothingIsShown) {
    engine::LogCapture log;
    auto* hud = engine::GameObject::Create("Cash")->AddComponent<CashHUD>();
    hud->Refresh();
    test.Step(60);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(CashHUDTest, TheFirstReaderOnAFreshInstallFixesTheStartingBalance) {
    const struct {
        bool initializer_first;
        int balance;
    } cases[] = {{true, 50000}, {false, 5000}};
    for (const auto& c : cases) {
        prefs().DeleteAll();
        if (c.initializer_first)
            engine::GameObject::Create("Start")->AddComponent<StartCashInitializer>();
        MakeHud();
        if (!c.initializer_first)
            engine::GameObject::Create("Start")->AddComponent<StartCashInitializer>();
        EXPECT_EQ(Wallet::GetCash(-1), c.balance) << c.initializer_first;
    }
}

}  // namespace
}  // namespace game
