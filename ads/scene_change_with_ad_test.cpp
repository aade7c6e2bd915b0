/*
 * Clicks the scene-change button with an advert ready, with none, with one that fails and with no
 * manager, and checks each time that the next scene loads. The Shop scene supplies the button and
 * the manager, and the overlay's loading state shows whether the load has begun.
 */
#include "ads/scene_change_with_ad.h"

#include <gtest/gtest.h>

#include "ads/ads_scene_test_support.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogLevel;

class SceneChangeWithAdTest : public ads_test::AdsSceneTest {
  protected:
    SceneChangeWithAd* Button() { return world().FindFirst<SceneChangeWithAd>(true); }
    InterstitialAdManager* Manager() { return InterstitialAdManager::Instance.get(); }
    void UntilReady() {
        // Stops as soon as an advert can be shown; after 20 pumps without one, the check below
        // fails.
        for (int i = 0;
             i < 20 && !(Manager()->interstitialAd && Manager()->interstitialAd->CanShowAd()); ++i)
            Pump();
        ASSERT_TRUE(Manager()->interstitialAd && Manager()->interstitialAd->CanShowAd());
    }
};

TEST_F(SceneChangeWithAdTest, WithAReadyAdvertTheLoadStartsAfterItCloses) {
    ASSERT_TRUE(test.LoadScene("Shop"));
    EXPECT_EQ(Button()->ads.get(), Manager());
    UntilReady();
    network().settings().headless_close_seconds = -1;  // closed by the test
    Button()->OnClick_ChangeScene();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(network().shown()) << "shown over the overlay";
    EXPECT_FALSE(Overlay()->loading()) << "no load while the advert shows";
    // Time for the overlay to fade in fully; the scene must still be the old one however long the
    // advert stays.
    Frame(60);
    EXPECT_EQ(Alpha(), 1) << "the overlay has come up under the advert";
    EXPECT_EQ(Scene(), "Shop");
    ASSERT_TRUE(network().CloseShown());
    Pump();
    EXPECT_TRUE(Overlay()->loading());
    FramesUntil([&] { return Scene() == "Beta"; });
    EXPECT_EQ(Scene(), "Beta");
    EXPECT_TRUE(Manager()) << "the persistent manager";
}

TEST_F(SceneChangeWithAdTest, WithNoReadyAdvertTheLoadStartsWithinTheClick) {
    // Set before the scene loads, so the manager's preload already comes back empty.
    network().settings().fill = false;
    ASSERT_TRUE(test.LoadScene("Shop"));
    Pump(3);
    Button()->OnClick_ChangeScene();
    ASSERT_NE(Overlay(), nullptr);
    // Checked with no frame in between: TryShow ran the continuation inside the click.
    EXPECT_TRUE(Overlay()->loading());
    EXPECT_FALSE(network().shown());
    FramesUntil([&] { return Scene() == "Beta"; });
    EXPECT_EQ(Scene(), "Beta");
}

TEST_F(SceneChangeWithAdTest, AnAdvertThatFailsToShowStillLetsTheSceneLoad) {
    ASSERT_TRUE(test.LoadScene("Shop"));
    UntilReady();
    // Keeps the advert from closing by itself, so the failure is what lets the scene load.
    network().settings().headless_close_seconds = -1;
    Button()->OnClick_ChangeScene();
    ASSERT_TRUE(network().FailShown("broken"));
    Pump();
    FramesUntil([&] { return Scene() == "Beta"; });
    EXPECT_EQ(Scene(), "Beta");
}

TEST_F(SceneChangeWithAdTest, WithoutAManagerItWarnsOnceAndChangesWithoutAdverts) {
    LogCapture log;
    auto* button = engine::GameObject::Create("Button")->AddComponent<SceneChangeWithAd>();
    // Awake has already run and warned by now; the name is read only on the click, so setting it
    // here is in time.
    button->nextSceneName = "Beta";
    EXPECT_EQ(log.Lines(LogLevel::Warning),
              std::vector<std::string>{"[Ads] InterstitialAdManager not found \u2014 scene will "
                                       "change without ads."});
    button->OnClick_ChangeScene();
    EXPECT_TRUE(Overlay()->loading());
    FramesUntil([&] { return Scene() == "Beta"; });
    EXPECT_EQ(Scene(), "Beta");
    // Still one: the click takes the path without a manager and does not warn again.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(SceneChangeWithAdTest, AManagerDestroyedLaterCountsAsAbsent) {
    ASSERT_TRUE(test.LoadScene("Shop"));
    // An advert is ready first, so its absence below is due to the destroyed manager and not to a
    // missing load.
    UntilReady();
    engine::Destroy(Manager()->gameObject());
    // The button's Ref now reads as null, so the load starts directly, within the click.
    Button()->OnClick_ChangeScene();
    EXPECT_TRUE(Overlay()->loading());
    EXPECT_FALSE(network().shown());
}

}  // namespace
}  // namespace game
