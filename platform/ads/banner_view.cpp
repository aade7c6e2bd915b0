#include "platform/ads/banner_view.h"

#include "platform/ads/ad_service.h"
#include "platform/input/screen.h"

namespace engine {

namespace {

// Logical pixels per inch of a banner's size.
constexpr float kBaseDpi = 160;

float PixelsPerLogical() {
    const float dpi = Screen::dpi();
    return dpi > 0 ? dpi / kBaseDpi : 1.0f;
}

}  // namespace

float BannerView::WidthInPixels() const {
    return static_cast<float>(size_.width) * PixelsPerLogical();
}

float BannerView::HeightInPixels() const {
    return static_cast<float>(size_.height) * PixelsPerLogical();
}

BannerView::BannerView(Key, std::weak_ptr<AdService*> service, std::string unitId, AdSize size,
                       AdPosition position)
    : service_(std::move(service)), unit_id_(std::move(unitId)), size_(size), position_(position) {}

std::shared_ptr<BannerView> BannerView::Create(std::string unitId, AdSize size,
                                               AdPosition position) {
    AdService* service = AdService::Current();
    if (!service)
        return nullptr;
    auto banner =
        std::make_shared<BannerView>(Key{}, service->link(), std::move(unitId), size, position);
    // The service has to know of the banner to list it among the live ones, which is where the
    // panel finds it.
    service->Track(banner);
    return banner;
}

void BannerView::LoadAd(const AdRequest& /*request*/) {
    auto link = service_.lock();
    if (!link || destroyed_)
        return;
    std::weak_ptr<BannerView> weak = weak_from_this();
    std::weak_ptr<AdService*> service = service_;
    (*link)->network().LoadBanner(unit_id_, [weak, service](std::optional<AdError> error) {
        auto s = service.lock();
        if (!s)
            return;
        (*s)->Deliver([weak, error] {
            // Checked at delivery and not when the network answers, since the banner may be
            // destroyed while the result waits in the queue. A failed load leaves loaded_ as it
            // was, so a banner loaded earlier stays visible.
            auto self = weak.lock();
            if (!self || self->destroyed_)
                return;
            if (error) {
                self->onLoadFailed.Invoke(*error);
                return;
            }
            self->loaded_ = true;
            self->onLoaded.Invoke();
        });
    });
}

}  // namespace engine
