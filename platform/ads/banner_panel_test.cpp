#include "platform/ads/banner_panel.h"

#include <gtest/gtest.h>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/banner_safe_area.h"
#include "platform/ads/banner_view.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hud_scaler.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

class BannerPanelTest : public ads_test::AdsTest, public ::testing::Test {
  protected:
    void SetUp() override { service().SetRaiseEventsOnMainThread(true); }

    // The strip's laid-out rectangle on the screen: x, y of its lower-left corner, width, height.
    static Vector4 ScreenRect(GameObject* strip) {
        UiSystem::Current()->UpdateLayout();
        auto c = strip->GetComponent<RectTransform>()->LaidOutWorldCorners();
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }

    // Pump delivers the load's result, and the further step gives the panel a whole frame in which
    // the banner is already visible. With fill turned off the banner comes back not loaded,
    // despite the name.
    std::shared_ptr<BannerView> Loaded(AdPosition position = AdPosition::Top) {
        auto banner = BannerView::Create("unit", AdSize::Standard(), position);
        banner->LoadAd(AdRequest{});
        Pump();
        test.Step();
        return banner;
    }
};

TEST_F(BannerPanelTest, ALoadedBannerIsAStandardStripAtTheTopCentre) {
    auto banner = Loaded();
    BannerPanel* panel = BannerPanel::Ensure();
    GameObject* strip = panel->StripOf(*banner);
    ASSERT_TRUE(strip);
    // The scripted screen is 1920 x 1080 of unknown dpi: logical pixels as they are.
    const Vector4 r = ScreenRect(strip);
    // Half of 1920 less half the width puts the left edge at 800, and the top edge touches the
    // screen's, so the lower edge is at 1030.
    EXPECT_FLOAT_EQ(r.x, 960 - 160);
    EXPECT_FLOAT_EQ(r.y, 1080 - 50);
    EXPECT_FLOAT_EQ(r.z, 320);
    EXPECT_FLOAT_EQ(r.w, 50);
}

TEST_F(BannerPanelTest, TheStripScalesWithTheScreensDensity) {
    // The density has to be set before the banner loads, because a strip takes its scale when it
    // is made. 320 / 160 gives 2, hence 640 x 100 below.
    input.SetScreen(1920, 1080, 320);
    test.Step();
    auto banner = Loaded(AdPosition::Bottom);
    const Vector4 r = ScreenRect(BannerPanel::Ensure()->StripOf(*banner));
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.z, 640);
    EXPECT_FLOAT_EQ(r.w, 100);
}

TEST_F(BannerPanelTest, HideShowAndDestroyFollowTheBanner) {
    auto banner = Loaded();
    BannerPanel* panel = BannerPanel::Ensure();
    banner->Hide();
    test.Step();
    EXPECT_FALSE(panel->StripOf(*banner));
    banner->Show();
    test.Step();
    EXPECT_TRUE(panel->StripOf(*banner));
    banner->Destroy();
    test.Step();
    EXPECT_FALSE(panel->StripOf(*banner));
    // StripOf gives none for a hidden strip as well, so the child count is what proves the object
    // was really removed.
    EXPECT_EQ(panel->gameObject()->transform()->children().size(), 0u);
}

TEST_F(BannerPanelTest, NothingShowsBeforeTheLoadCompletesOrWhenItFails) {
    settings().fill = false;
    auto banner = Loaded();
    EXPECT_FALSE(BannerPanel::Ensure()->StripOf(*banner));
}

// The panel's root is marked to survive scene loads, so the same banner still has its strip in the
// new scene.
TEST_F(BannerPanelTest, BannersStayAcrossASceneLoad) {
    auto banner = Loaded();
    test.world().ReplaceActiveScene("Next", -1);
    test.Step();
    EXPECT_TRUE(BannerPanel::Ensure()->StripOf(*banner));
}

TEST_F(BannerPanelTest, ASafeAreaCanvasKeepsClearOfTheVisibleBanners) {
    input.SetScreen(800, 600, 240);  // a banner 480 x 75 pixels
    test.Step();
    GameObject* go = test.world().CreateObject("Interface");
    auto* canvas = go->AddComponent<Canvas>();
    go->AddComponent<HudScaler>();
    go->AddComponent<BannerSafeArea>();
    test.Step();
    EXPECT_EQ(canvas->screenInsetTop, 0);
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 600.0f / 1080);

    auto top = Loaded();
    EXPECT_FLOAT_EQ(canvas->screenInsetTop, 75);
    EXPECT_EQ(canvas->screenInsetBottom, 0);
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 525.0f / 1080);
    // The canvas's top edge meets the strip's bottom edge.
    const Vector4 strip = ScreenRect(BannerPanel::Ensure()->StripOf(*top));
    EXPECT_FLOAT_EQ(go->GetComponent<RectTransform>()->GetWorldCorners()[1].y, strip.y);

    auto bottom = Loaded(AdPosition::Bottom);
    EXPECT_FLOAT_EQ(canvas->screenInsetBottom, 75);
    top->Hide();
    bottom->Destroy();
    test.Step();
    EXPECT_EQ(canvas->screenInsetTop, 0);
    EXPECT_EQ(canvas->screenInsetBottom, 0);
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 600.0f / 1080);
    top->Show();
    test.Step();
    EXPECT_FLOAT_EQ(canvas->screenInsetTop, 75);
    go->GetComponent<BannerSafeArea>()->SetEnabled(false);
    test.Step();
    EXPECT_EQ(canvas->screenInsetTop, 0);
}

}  // namespace
}  // namespace engine
