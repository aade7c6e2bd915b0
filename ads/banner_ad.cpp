#include "ads/banner_ad.h"

#include "platform/ads/ad_service.h"
#include "platform/ads/banner_view.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"

namespace game {

void BannerAd::Fields(engine::TypeBuilder<BannerAd>& t) {
    t.Field("androidBannerId", &BannerAd::androidBannerId);
    t.Method("LoadBanner", &BannerAd::LoadBanner);
    t.Method("ShowBanner", &BannerAd::ShowBanner);
    t.Method("HideBanner", &BannerAd::HideBanner);
    t.Method("DestroyBanner", &BannerAd::DestroyBanner);
}

ENGINE_REGISTER_COMPONENT(BannerAd);

void BannerAd::Start() {
    if (engine::AdService* service = engine::AdService::Current())
        service->Initialize([] {});
    // Follows in the same call, without waiting for the initialisation to complete.
    LoadBanner();
}

void BannerAd::OnDestroy() {
    DestroyBanner();
}

void BannerAd::LoadBanner() {
    // Overwriting the pointer alone would only drop this reference, not destroy the old view.
    DestroyBanner();
    bannerView = engine::BannerView::Create(androidBannerId, engine::AdSize::Standard(),
                                            engine::AdPosition::Top);
    if (bannerView)
        bannerView->LoadAd(engine::AdRequest{});
    engine::Log::Info("[Ads] Banner requested.");
}

void BannerAd::ShowBanner() {
    if (bannerView)
        bannerView->Show();
}

void BannerAd::HideBanner() {
    if (bannerView)
        bannerView->Hide();
}

void BannerAd::DestroyBanner() {
    if (!bannerView)
        return;
    // Destroyed explicitly because others may share the pointer; they then see a destroyed view.
    bannerView->Destroy();
    bannerView.reset();
}

}  // namespace game
