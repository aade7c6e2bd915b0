#include "platform/ads/interstitial_ad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/interstitial_panel.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

// A loaded advert whose events write into a journal.
class InterstitialTest : public ads_test::AdsTest, public ::testing::Test {
  protected:
    void SetUp() override {
        service().SetRaiseEventsOnMainThread(true);
        test.world().CreateObject("EventSystem")->AddComponent<EventSystem>();
    }

    // The callback writes to a local by reference, which works because Pump runs the completion
    // before this returns. Gives null, with nothing watched, when the load fails.
    std::shared_ptr<InterstitialAd> LoadAd() {
        std::shared_ptr<InterstitialAd> out;
        InterstitialAd::Load("unit", AdRequest{},
                             [&out](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
                                 out = std::move(ad);
                             });
        Pump();
        if (out)
            Watch(*out);
        return out;
    }

    void Watch(InterstitialAd& ad) {
        ad.onOpened.AddListener([this] { events.push_back("opened"); });
        ad.onClosed.AddListener([this] { events.push_back("closed"); });
        ad.onFailedToShow.AddListener(
            [this](AdError e) { events.push_back("failed: " + e.message); });
        ad.onImpressionRecorded.AddListener([this] { events.push_back("impression"); });
        ad.onClicked.AddListener([this] { events.push_back("clicked"); });
        ad.onPaid.AddListener([this](AdValue v) {
            events.push_back("paid " + std::to_string(v.value_micros) + " " + v.currency_code +
                             " " + AdPrecisionName(v.precision));
        });
    }

    // Hands over the journal and empties it, so each check sees only what happened since the last
    // one. Tests also call it just to discard the opening events.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    // Centre of a rectangle on the 1920 x 1080 screen, as laid out.
    static Vector2 CentreOf(Component* c) {
        UiSystem::Current()->UpdateLayout();
        auto corners = c->GetComponent<RectTransform>()->LaidOutWorldCorners();
        // Corners 0 and 2 are opposite ones, so their average is the centre.
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }

    // Move, press and release each get their own frame, so the UI sees the pointer arrive, go down
    // and come up as separate steps.
    void ClickAt(Vector2 p) {
        input.MoveMouse(p);
        test.Step();
        input.PressMouse();
        test.Step();
        input.ReleaseMouse();
        test.Step();
    }

    std::vector<std::string> events;
};

TEST_F(InterstitialTest, ShowPutsAPanelOverEverythingAndRaisesOpenedImpressionAndPaid) {
    settings().paid = {2500, "IDR", AdPrecision::Precise};
    auto ad = LoadAd();
    ASSERT_TRUE(ad);
    ad->Show();
    EXPECT_TRUE(ad->IsShowing());
    EXPECT_FALSE(ad->CanShowAd());
    InterstitialPanel* panel = network().panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetComponent<Canvas>()->sortingOrder, InterstitialPanel::kSortingOrder);
    EXPECT_EQ(network().shown(), ad);
    EXPECT_TRUE(Take().empty()) << "events come through the main-thread queue";
    test.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"opened", "impression", "paid 2500 IDR Precise"}));
}

TEST_F(InterstitialTest, TheCloseButtonTakesAPressOnlyAfterTheCountdown) {
    settings().countdown_seconds = 3;
    auto ad = LoadAd();
    ad->Show();
    InterstitialPanel* panel = network().panel();
    Button* close = panel->CloseButton();
    EXPECT_EQ(close->GetComponentInChildren<Text>()->text, "Tutup");
    EXPECT_EQ(panel->CountdownLeft(), 3);
    ClickAt(CentreOf(close));
    EXPECT_TRUE(ad->IsShowing());
    test.StepSeconds(3);
    EXPECT_EQ(panel->CountdownLeft(), 0);
    Take();
    ClickAt(CentreOf(close));
    EXPECT_FALSE(network().panel());
    EXPECT_EQ(ad->state(), InterstitialAd::State::Used);
    test.Step();
    EXPECT_EQ(Take(), std::vector<std::string>{"closed"});
}

TEST_F(InterstitialTest, PressingTheAdvertsBodyIsAClick) {
    auto ad = LoadAd();
    ad->Show();
    test.Step();
    Take();
    ClickAt(CentreOf(network().panel()->body()));
    EXPECT_EQ(Take(), std::vector<std::string>{"clicked"});
    EXPECT_TRUE(ad->IsShowing());
}

// A game button under the advert and a key the game reads.
class InputWhileShowing : public InterstitialTest {
  protected:
    void SetUp() override {
        InterstitialTest::SetUp();
        GameObject* canvas = test.world().CreateObject("GameCanvas");
        // Ordered below the advert's panel, so the panel covers the button and should take its
        // presses.
        canvas->AddComponent<Canvas>()->sortingOrder = 100;
        GameObject* go = test.world().CreateObject("Gas", canvas->transform());
        auto* rect = go->AddComponent<RectTransform>();
        rect->sizeDelta = {400, 400};
        go->AddComponent<Image>();
        gas = go->AddComponent<Button>();
        gas->onClick.AddListener([this] { ++gas_clicks; });
    }
    Button* gas = nullptr;
    int gas_clicks = 0;
};

TEST_F(InputWhileShowing, TheGameSeesNoInputAndTheButtonsUnderThePanelNoPresses) {
    auto ad = LoadAd();
    input.PressKey(KeyCode::W);
    input.MoveMouse(CentreOf(gas));
    input.PressMouse();
    test.Step();
    ASSERT_TRUE(Input::GetKey(KeyCode::W));
    ASSERT_EQ(gas->CurrentSelectionState(), SelectionState::Pressed);

    ad->Show();
    // The press held before the advert is let go without a click.
    EXPECT_NE(gas->CurrentSelectionState(), SelectionState::Pressed);
    test.Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::TouchCount(), 0);
    input.ReleaseMouse();
    test.Step();
    input.TouchDown(1, CentreOf(gas));
    test.Step();
    EXPECT_EQ(Input::TouchCount(), 0);
    input.TouchUp(1);
    ClickAt(CentreOf(gas));
    EXPECT_EQ(gas_clicks, 0);
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());

    ASSERT_TRUE(network().CloseShown());
    test.Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::W)) << "the key still held reads again";
    ClickAt(CentreOf(gas));
    EXPECT_EQ(gas_clicks, 1);
}

TEST_F(InterstitialTest, HeadlessTheAdvertClosesItselfAfterTheSetTime) {
    settings().headless_close_seconds = 1.5f;
    auto ad = LoadAd();
    ad->Show();
    test.StepSeconds(1.0f);
    EXPECT_TRUE(ad->IsShowing());
    test.StepSeconds(0.6f);
    EXPECT_FALSE(ad->IsShowing());
    EXPECT_FALSE(network().panel());
}

TEST_F(InterstitialTest, InAWindowItWaitsForThePlayer) {
    settings().headless_close_seconds = 1;
    settings().interactive = true;
    auto ad = LoadAd();
    ad->Show();
    test.StepSeconds(3);
    EXPECT_TRUE(ad->IsShowing());
}

TEST_F(InterstitialTest, APanelRunsOnRealTimeWhileTheGameIsFrozen) {
    settings().headless_close_seconds = 1;
    auto ad = LoadAd();
    Time::SetTimeScale(0);
    ad->Show();
    test.StepSeconds(1.1f);
    EXPECT_FALSE(ad->IsShowing());
}

TEST_F(InterstitialTest, AShowThatFailsNeverOpensAndSaysWhy) {
    settings().show_fails = true;
    settings().show_error = "layar rusak";
    auto ad = LoadAd();
    ad->Show();
    EXPECT_FALSE(network().panel());
    EXPECT_FALSE(Input::Current()->GameInputBlocked());
    test.Step();
    EXPECT_EQ(Take(), std::vector<std::string>{"failed: layar rusak"});
    EXPECT_FALSE(ad->CanShowAd());
}

TEST_F(InterstitialTest, FailingTheShownAdvertTakesItOffTheScreen) {
    auto ad = LoadAd();
    ad->Show();
    test.Step();
    Take();
    EXPECT_TRUE(Input::Current()->GameInputBlocked());
    ASSERT_TRUE(network().FailShown("putus"));
    EXPECT_FALSE(network().panel());
    EXPECT_FALSE(Input::Current()->GameInputBlocked());
    test.Step();
    EXPECT_EQ(Take(), std::vector<std::string>{"failed: putus"});
}

TEST_F(InterstitialTest, AnAdvertShowsOnceAndNotAfterItWasDestroyed) {
    auto ad = LoadAd();
    ad->Show();
    // Closing turns the state to Used, so the second Show is refused with an event and not by
    // silence.
    network().CloseShown();
    test.Step();
    Take();
    ad->Show();
    test.Step();
    EXPECT_EQ(Take(), std::vector<std::string>{"failed: The advert was already shown."});

    auto other = LoadAd();
    // Destroyed before it was ever on screen, so no closed event comes, and the journal below
    // holds only the refused Show.
    other->Destroy();
    EXPECT_FALSE(other->CanShowAd());
    other->Show();
    test.Step();
    EXPECT_EQ(Take(), std::vector<std::string>{"failed: The advert was destroyed."});
}

TEST_F(InterstitialTest, DestroyingAShownAdvertClosesItOnce) {
    auto ad = LoadAd();
    ad->Show();
    test.Step();
    Take();
    ad->Destroy();
    EXPECT_FALSE(network().panel());
    EXPECT_FALSE(Input::Current()->GameInputBlocked());
    test.Step(3);
    EXPECT_EQ(Take(), std::vector<std::string>{"closed"});
}

TEST_F(InterstitialTest, ThePanelSurvivesASceneLoad) {
    auto ad = LoadAd();
    ad->Show();
    test.world().ReplaceActiveScene("Next", -1);
    test.Step();
    EXPECT_TRUE(network().panel());
    EXPECT_TRUE(ad->IsShowing());
}

TEST_F(InterstitialTest, ThePanelBringsAnEventSystemWhereTheSceneHasNone) {
    for (EventSystem* e : FindObjectsOfType<EventSystem>(true))
        Destroy(e->gameObject());
    test.Step();
    auto ad = LoadAd();
    ad->Show();
    test.StepSeconds(0.1f);
    ClickAt(CentreOf(network().panel()->CloseButton()));
    EXPECT_FALSE(ad->IsShowing());
}

// The driving calls return false when no advert is up, so a test can assert on them to be sure
// that they acted on something.
TEST_F(InterstitialTest, TestsDriveNothingWhenNothingShows) {
    EXPECT_FALSE(network().CloseShown());
    EXPECT_FALSE(network().ClickShown());
    EXPECT_FALSE(network().FailShown("x"));
}

}  // namespace
}  // namespace engine
