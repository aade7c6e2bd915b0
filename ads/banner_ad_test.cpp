#include "ads/banner_ad.h"

#include <gtest/gtest.h>

#include "ads/ads_scene_test_support.h"
#include "platform/ads/banner_panel.h"
#include "platform/ads/banner_view.h"
#include "platform/core/log.h"
#include "platform/input/screen.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace game {
namespace {

using engine::LogLevel;

class BannerAdTest : public ads_test::AdsSceneTest {
  protected:
    BannerAd* Make() { return engine::GameObject::Create("Banner")->AddComponent<BannerAd>(); }
    // Frames until the banner's load has come back.
    void UntilLoaded(const BannerAd& ad) {
        for (int i = 0; i < 50 && !(ad.bannerView && ad.bannerView->IsLoaded()); ++i)
            Pump();
        Frame();
    }
    engine::GameObject* Strip(const BannerAd& ad) {
        engine::BannerPanel* panel = engine::BannerPanel::Ensure();
        return ad.bannerView ? panel->StripOf(*ad.bannerView) : nullptr;
    }
};

TEST_F(BannerAdTest, StartInitialisesAndRequestsAStandardBannerAtTheTop) {
    engine::LogCapture log;
    BannerAd* ad = Make();
    Frame();
    EXPECT_EQ(service().InitializeRequests(), 1);
    ASSERT_TRUE(ad->bannerView);
    EXPECT_EQ(ad->bannerView->UnitId(), engine::LocalAdNetwork::kTestBannerUnitId);
    EXPECT_EQ(ad->bannerView->size(), engine::AdSize::Standard());
    EXPECT_EQ(ad->bannerView->position(), engine::AdPosition::Top);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Ads] Banner requested."));
    UntilLoaded(*ad);
    EXPECT_TRUE(ad->bannerView->IsVisible()) << "a loaded banner shows itself";
    engine::GameObject* strip = Strip(*ad);
    ASSERT_NE(strip, nullptr);
    auto* rect = strip->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rect->anchorMin, engine::Vector2(0.5f, 1));
    const float scale = engine::Screen::dpi() > 0 ? engine::Screen::dpi() / 160 : 1;
    EXPECT_EQ(rect->sizeDelta, engine::Vector2(320 * scale, 50 * scale));
}

TEST_F(BannerAdTest, HideShowAndDestroy) {
    BannerAd* ad = Make();
    Frame();
    UntilLoaded(*ad);
    ad->HideBanner();
    Frame();
    EXPECT_EQ(Strip(*ad), nullptr);
    ad->ShowBanner();
    Frame();
    EXPECT_NE(Strip(*ad), nullptr);
    auto view = ad->bannerView;
    ad->DestroyBanner();
    EXPECT_FALSE(ad->bannerView);
    EXPECT_TRUE(view->IsDestroyed());
    ad->HideBanner();  // nothing to hide
    ad->ShowBanner();
    EXPECT_TRUE(service().LiveBanners().empty());
}

TEST_F(BannerAdTest, ABannerGoesWithItsSceneAndTheNextScenesLoadsANewOne) {
    ASSERT_TRUE(test.LoadScene("Shop"));
    Frame();
    UntilLoaded(*world().FindFirst<BannerAd>(true));
    auto first = world().FindFirst<BannerAd>(true)->bannerView;
    ASSERT_TRUE(first && first->IsVisible());
    ASSERT_TRUE(test.LoadScene("Beta"));
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_TRUE(service().LiveBanners().empty());
    ASSERT_TRUE(test.LoadScene("Shop"));
    Frame();
    UntilLoaded(*world().FindFirst<BannerAd>(true));
    auto second = world().FindFirst<BannerAd>(true)->bannerView;
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(service().LiveBanners().size(), 1u);
}

}  // namespace
}  // namespace game
