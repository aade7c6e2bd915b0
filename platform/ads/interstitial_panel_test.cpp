#include "platform/ads/interstitial_panel.h"

#include <gtest/gtest.h>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/uidraw/overlay_drawing_test_support.h"

namespace engine {
namespace {

// The shared offscreen context's size (one per test program).
constexpr int kWidth = 64;
constexpr int kHeight = 64;

// Drawn for real: the game's own overlay under the advert.
class InterstitialPanelDrawing : public ads_test::AdsTest, public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!screen.Open(test.engine(), input, kWidth, kHeight, &why))
            GTEST_SKIP() << "no offscreen OpenGL device: " << why;
        service().SetRaiseEventsOnMainThread(true);
    }
    int GreenPixels() { return screen.GreenPixels(); }

    drawing_test::GreenGameScreen screen;
};

TEST_F(InterstitialPanelDrawing, ThePanelCoversTheWholeScreenOverTheGamesInterface) {
    settings().countdown_seconds = 5;
    std::shared_ptr<InterstitialAd> ad = LoadedInterstitial();
    ASSERT_TRUE(ad);
    EXPECT_GT(GreenPixels(), kWidth * kHeight * 9 / 10);
    ad->Show();
    test.Step();
    EXPECT_EQ(GreenPixels(), 0);
    // Nothing under it shows through, not even faintly (a banner, the game's interface): the
    // backdrop beside the body is its own colour whatever lies beneath.
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(screen.render().ReadTarget(nullptr, {1, kHeight / 2, 1, 1}, &rgba));
    EXPECT_LE(std::abs(rgba[1] - rgba[0]), 2)
        << "green " << int(rgba[1]) << ", red " << int(rgba[0]);
    network().CloseShown();
    test.Step();
    EXPECT_GT(GreenPixels(), kWidth * kHeight * 9 / 10);
}

}  // namespace
}  // namespace engine
