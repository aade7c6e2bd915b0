// The local stand-in's adverts as a player reads them: every text whole in its box and at least
// 4.5:1 against what is behind it, on small and large screens, and no control over another.
#include <gtest/gtest.h>

#include <string>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/banner_panel.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/interstitial_panel.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "platform/uidraw/label_checks_test_support.h"

namespace engine {
namespace {

using label_checks::ContrastRatio;

class StandInReadability : public ads_test::AdsTest, public ::testing::Test {
  protected:
    void SetUp() override { service().SetRaiseEventsOnMainThread(true); }
};

TEST(ContrastRatio, MatchesTheGuidelinesFigures) {
    EXPECT_NEAR(ContrastRatio({1, 1, 1}, {0, 0, 0}), 21, 1e-9);
    EXPECT_NEAR(ContrastRatio({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}), 1, 1e-9);
    // #777777 on white is the familiar 4.48:1.
    EXPECT_NEAR(ContrastRatio({0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f}, {1, 1, 1}), 4.48,
                0.01);
    EXPECT_EQ(ContrastRatio({1, 0, 0}, {0, 0, 1}), ContrastRatio({0, 0, 1}, {1, 0, 0}));
}

TEST_F(StandInReadability, TheInterstitialAndTheBannerReadOnEveryScreen) {
    struct Screen {
        int width, height;
        float dpi;
    };
    for (const Screen s : {Screen{800, 600, 0}, Screen{1280, 720, 96}, Screen{720, 1280, 320},
                           Screen{3840, 2160, 160}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        input.SetScreen(s.width, s.height, s.dpi);
        settings().countdown_seconds = 5;
        auto banner = BannerView::Create("banner", AdSize::Standard(), AdPosition::Top);
        banner->LoadAd(AdRequest{});
        std::shared_ptr<InterstitialAd> ad = LoadedInterstitial();
        ASSERT_TRUE(ad);
        UiSystem& ui = *UiSystem::Current();
        EXPECT_EQ(label_checks::LabelsBelowContrast(ui, "LocalAdBanners", 4.5), "");

        ad->Show();
        test.Step();
        auto* panel = test.world().FindFirst<InterstitialPanel>(true);
        ASSERT_TRUE(panel);
        // During the countdown (the close button dimmed) and after it.
        for (const bool closable : {false, true}) {
            SCOPED_TRACE(closable ? "closable" : "counting down");
            if (closable)
                test.StepSeconds(5.5f);
            EXPECT_EQ(panel->CloseButton()->interactable, closable);
            EXPECT_EQ(label_checks::LabelsBelowContrast(ui, "LocalInterstitialAd", 4.5), "");
            EXPECT_EQ(label_checks::LabelsCutOff(ui), "");
        }
        // The countdown's box keeps clear of the close button.
        auto box = [](GameObject* go) {
            const auto c = go->GetComponent<RectTransform>()->GetWorldCorners();
            return UiRect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
        };
        const UiRect close = box(panel->CloseButton()->gameObject());
        const UiRect count = box(panel->gameObject()->transform()->Find("Countdown")->gameObject());
        EXPECT_LE(count.XMax(), close.XMin());
        EXPECT_LE(close.XMax(), static_cast<float>(s.width));
        EXPECT_LE(close.YMax(), static_cast<float>(s.height));
        network().CloseShown();
        banner->Destroy();
        test.Step();
    }
}

}  // namespace
}  // namespace engine
