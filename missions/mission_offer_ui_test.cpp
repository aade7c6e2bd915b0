#include "missions/mission_offer_ui.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/interstitial_ad_manager.h"
#include "missions/mission_test_support.h"
#include "missions/mission_ui.h"
#include "platform/ads/local_ad_network.h"
#include "platform/core/culture.h"
#include "platform/input/scripted_input_source.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;

// The dialog and the mission text on an overlay canvas of a 1920 x 1080 screen, pressed by
// scripted touches through the event system.
class MissionDialogTest : public mission_test::MissionTest {
  protected:
    // The base set-up comes first, since the truck and mission are made with its help. The culture
    // is fixed because the reward line's digit grouping depends on it.
    void SetUp() override {
        MissionTest::SetUp();
        engine::Culture::SetCurrentForTesting(engine::Culture::Indonesian());
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        truck = MakeTruck({0, 1, 0});
        mission = MakeMission("Kulkas", 1000);
    }
    // Lifts the culture override, which would otherwise carry over into tests that run later in
    // the same process.
    void TearDown() override { engine::Culture::SetCurrentForTesting(std::nullopt); }

    // Places a rectangle by its centre and size under the given parent; labels and buttons are
    // built on it.
    GameObject* Rect(const std::string& name, GameObject* parent, Vector2 centre, Vector2 size) {
        GameObject* go = test.world().CreateObject(name, parent->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return go;
    }
    engine::Text* Label(const std::string& name, GameObject* parent) {
        return Rect(name, parent, {0, 0}, {400, 40})->AddComponent<engine::Text>();
    }
    engine::Button* MakeButton(const std::string& name, GameObject* parent, Vector2 centre) {
        GameObject* go = Rect(name, parent, centre, {200, 80});
        go->AddComponent<engine::Image>();
        return go->AddComponent<engine::Button>();
    }
    // The dialog as the driving interface lays it out; built inactive so its fields are set
    // before it wakes.
    MissionOfferUI* MakeDialog() {
        // The component goes on the host and the panel is its child, so hiding the panel leaves
        // the dialog enabled and listening.
        GameObject* host = Rect("MissionOffer", canvas, {0, 0}, {10, 10});
        host->SetActive(false);
        GameObject* panel = Rect("Panel", host, {0, 0}, {800, 500});
        panel->AddComponent<engine::Image>();
        auto* dialog = host->AddComponent<MissionOfferUI>();
        dialog->root = panel;
        dialog->titleText = Label("Title", panel);
        dialog->descText = Label("Description", panel);
        dialog->rewardText = Label("Reward", panel);
        dialog->acceptButton = MakeButton("Accept", panel, {-150, -180});
        dialog->cancelButton = MakeButton("Cancel", panel, {150, -180});
        host->SetActive(true);
        return dialog;
    }
    // Built inactive like the dialog, so the fields are in place when it wakes. Here root is the
    // host itself, not a separate panel.
    MissionUI* MakeMissionText() {
        GameObject* host = Rect("MissionText", canvas, {0, 400}, {600, 150});
        host->SetActive(false);
        auto* text = host->AddComponent<MissionUI>();
        text->root = host;
        text->titleText = Label("Title", host);
        text->objectiveText = Label("Objective", host);
        text->hintText = Label("Hint", host);
        host->SetActive(true);
        return text;
    }
    // Touches the button's middle, the mean of two opposite corners. Press and release each get a
    // step of their own, so the event system sees the finger down in one frame and up in a later
    // one.
    void Click(engine::Button* button) {
        const auto c = button->GetComponent<engine::RectTransform>()->GetWorldCorners();
        input.TouchDown(1, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
        test.Step();
        input.TouchUp(1);
        test.Step();
    }

    // Installed while the fixture is constructed, so it is in place before SetUp creates the event
    // system. The base class, with its engine, is already built by then.
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    GameObject* canvas = nullptr;
    GameObject* truck = nullptr;
    MissionDefinition* mission = nullptr;
};

TEST_F(MissionDialogTest, AnOfferOpensTheDialogWithTheMission) {
    MissionOfferUI* dialog = MakeDialog();
    EXPECT_FALSE(dialog->root->ActiveSelf()) << "hidden at creation";
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    EXPECT_TRUE(dialog->root->ActiveSelf());
    EXPECT_EQ(dialog->offered(), mission);
    EXPECT_EQ(dialog->titleText->text, "Kulkas");
    EXPECT_EQ(dialog->descText->text, "Deskripsi Kulkas");
    EXPECT_EQ(dialog->rewardText->text, "Pendapatan : Rp. 1.000");
}

// One reward amount, the culture to show it in, and the line expected.
struct RewardLine {
    int reward;
    bool indonesian;
    const char* text;
};

// The text is formatted when the offer arrives, so the culture must be set before each offer. The
// same 1000 appears as 1.000 and as 1,000, and 500 has no separator.
TEST_F(MissionDialogTest, TheRewardLineFollowsThePlayersNumberCulture) {
    const RewardLine cases[] = {
        {1000, true, "Pendapatan : Rp. 1.000"},   {500, true, "Pendapatan : Rp. 500"},
        {-1500, true, "Pendapatan : Rp. -1.500"}, {2500000, true, "Pendapatan : Rp. 2.500.000"},
        {1000, false, "Pendapatan : Rp. 1,000"},
    };
    MissionOfferUI* dialog = MakeDialog();
    for (const RewardLine& c : cases) {
        SCOPED_TRACE(c.text);
        engine::Culture::SetCurrentForTesting(c.indonesian ? engine::Culture::Indonesian()
                                                           : engine::Culture::English());
        // Clears the previous case's offer, since a pending one would make the manager refuse the
        // next; in the first round there is nothing to cancel.
        manager->CancelOfferedMission();
        ASSERT_TRUE(manager->OfferMission(MakeMission("M", c.reward), truck));
        EXPECT_EQ(dialog->rewardText->text, c.text);
    }
}

TEST_F(MissionDialogTest, AnOfferOfNoMissionShowsTheFallbackTexts) {
    MissionOfferUI* dialog = MakeDialog();
    manager->onMissionOfferRequested.Invoke(nullptr);
    EXPECT_TRUE(dialog->root->ActiveSelf());
    EXPECT_EQ(dialog->titleText->text, "Misi");
    EXPECT_EQ(dialog->descText->text, "");
    EXPECT_EQ(dialog->rewardText->text, "");
}

TEST_F(MissionDialogTest, AmbilStartsTheMissionAndClosesTheDialog) {
    MissionOfferUI* dialog = MakeDialog();
    MissionUI* text = MakeMissionText();
    test.Step();
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    Click(dialog->acceptButton.get());
    EXPECT_TRUE(manager->IsOnMission());
    EXPECT_EQ(manager->currentMission.get(), mission);
    EXPECT_FALSE(dialog->root->ActiveSelf());
    EXPECT_EQ(dialog->offered(), nullptr);
    EXPECT_EQ(text->titleText->text, "Kulkas");
    EXPECT_EQ(text->objectiveText->text, "Antarkan muatan ke tujuan (Dropoff).");
    EXPECT_EQ(text->hintText->text, "Misi dimulai: Kulkas. Antar ke lokasi dropoff.");
}

TEST_F(MissionDialogTest, CancelDeclinesTheOffer) {
    MissionOfferUI* dialog = MakeDialog();
    MissionUI* text = MakeMissionText();
    test.Step();
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    Click(dialog->cancelButton.get());
    EXPECT_FALSE(dialog->root->ActiveSelf());
    EXPECT_FALSE(manager->offeredMission);
    EXPECT_EQ(text->hintText->text, "Tawaran misi dibatalkan: Kulkas");
    EXPECT_EQ(text->titleText->text, "");

    // Pressed again with no offer left: the dialog closes without a status line.
    manager->onMissionOfferRequested.Invoke(mission);
    statuses.clear();
    Click(dialog->cancelButton.get());
    EXPECT_FALSE(dialog->root->ActiveSelf());
    EXPECT_TRUE(statuses.empty());
}

TEST_F(MissionDialogTest, TheMissionTextFollowsTheFlow) {
    MissionUI* text = MakeMissionText();
    text->hintText->text = "dari data";
    test.Step();
    EXPECT_EQ(text->hintText->text, "") << "cleared before the first frame";
    EXPECT_FALSE(text->root->ActiveSelf()) << "no empty panel over the road";
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    EXPECT_EQ(text->hintText->text, "Tawaran misi: Kulkas");
    EXPECT_EQ(text->titleText->text, "");
    EXPECT_TRUE(text->root->ActiveSelf()) << "one line is enough";
    manager->AcceptOfferedMission();
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_EQ(text->titleText->text, "Kulkas") << "kept after completion";
    EXPECT_EQ(text->objectiveText->text, "Selesai!");
    EXPECT_EQ(text->hintText->text, "Misi selesai: Kulkas. +1000 uang");

    MissionDefinition* next = MakeMission("Lemari");
    ASSERT_TRUE(manager->TryStartMission(next, truck));
    EXPECT_EQ(text->titleText->text, "Lemari");

    // Its own object is the panel: hidden, it still follows the manager.
    text->Clear();
    EXPECT_FALSE(text->root->ActiveSelf());
    manager->CancelOfferedMission();
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_EQ(text->objectiveText->text, "Selesai!");
    EXPECT_TRUE(text->root->ActiveSelf());
}

TEST_F(MissionDialogTest, WithoutAManagerTheDialogNeverOpensAndItsButtonsStillClose) {
    engine::Destroy(manager->gameObject());
    MissionOfferUI* dialog = MakeDialog();
    MissionUI* text = MakeMissionText();
    test.Step();
    EXPECT_EQ(text->hintText->text, "");
    dialog->root->SetActive(true);
    Click(dialog->acceptButton.get());
    EXPECT_FALSE(dialog->root->ActiveSelf());
}

TEST_F(MissionDialogTest, ADisabledDialogStopsListening) {
    MissionOfferUI* dialog = MakeDialog();
    dialog->SetEnabled(false);
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    EXPECT_FALSE(dialog->root->ActiveSelf());
    dialog->root->SetActive(true);
    Click(dialog->acceptButton.get());
    EXPECT_TRUE(dialog->root->ActiveSelf()) << "its buttons no longer reach it";
    EXPECT_FALSE(manager->IsOnMission());
}

// Adds adverts to the dialog tests, using the local ad network so that loading and showing can be
// awaited.
class MissionDialogAdvertTest : public MissionDialogTest {
  protected:
    // Cuts the network's delays to a few milliseconds and the countdowns to zero, so the tests do
    // not sit through an advert.
    void SetUp() override {
        MissionDialogTest::SetUp();
        engine::LocalAdSettings& s = engine::LocalAdNetwork::Current()->settings();
        s.init_latency_ms = 1;
        s.load_latency_ms = 5;
        s.countdown_seconds = 0;
        s.headless_close_seconds = 0;
    }
    // preload decides whether an advert is ready when the test begins. The object is inactive
    // while the flag is set, so the manager wakes with the right value.
    InterstitialAdManager* MakeAds(bool preload) {
        GameObject* go = GameObject::Create("Ads");
        go->SetActive(false);
        auto* ads = go->AddComponent<InterstitialAdManager>();
        ads->preloadOnStart = preload;
        go->SetActive(true);
        // Waiting lets the network finish its work and the step lets the game take up the result,
        // which may lead to a further request; hence several rounds.
        for (int i = 0; i < 3; ++i) {
            engine::LocalAdNetwork::Current()->WaitIdle();
            test.Step();
        }
        return ads;
    }
};

TEST_F(MissionDialogAdvertTest, AmbilShowsTheReadyAdvertAndStartsTheMissionUnderIt) {
    MissionOfferUI* dialog = MakeDialog();
    InterstitialAdManager* ads = MakeAds(true);
    ASSERT_TRUE(ads->interstitialAd);
    engine::LogCapture log;
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    Click(dialog->acceptButton.get());
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "[Interstitial] Opened."));
    EXPECT_TRUE(manager->IsOnMission()) << "nothing waits for the advert";
    EXPECT_FALSE(dialog->root->ActiveSelf());
}

// With preloading off, the press finds no advert: it logs that and begins a load, and the mission
// starts regardless.
TEST_F(MissionDialogAdvertTest, WithNoAdvertReadyAmbilStartsTheMissionAndALoad) {
    MissionOfferUI* dialog = MakeDialog();
    InterstitialAdManager* ads = MakeAds(false);
    engine::LogCapture log;
    ASSERT_TRUE(manager->OfferMission(mission, truck));
    Click(dialog->acceptButton.get());
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Info, "[Interstitial] Belum siap. Melakukan load sekarang."));
    EXPECT_FALSE(log.Has(engine::LogLevel::Info, "[Interstitial] Opened."));
    // Either result will do, because the short load may already have finished by the time of this
    // check.
    EXPECT_TRUE(ads->isLoading || ads->interstitialAd);
    EXPECT_TRUE(manager->IsOnMission());
}

}  // namespace
}  // namespace game
