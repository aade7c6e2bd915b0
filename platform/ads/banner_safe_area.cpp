#include "platform/ads/banner_safe_area.h"

#include <algorithm>

#include "platform/ads/ad_service.h"
#include "platform/ads/banner_view.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hud_scaler.h"

namespace engine {

void BannerSafeArea::Fields(TypeBuilder<BannerSafeArea>& /*t*/) {}
ENGINE_REGISTER_COMPONENT(BannerSafeArea);

void BannerSafeArea::OnEnable() {
    Apply(true);
}

void BannerSafeArea::LateUpdate() {
    Apply(true);
}

void BannerSafeArea::OnDisable() {
    Apply(false);
}

void BannerSafeArea::Apply(bool clear) {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas)
        return;
    float top = 0, bottom = 0;
    if (AdService* service = AdService::Current(); service && clear)
        for (const auto& banner : service->LiveBanners()) {
            if (!banner->IsVisible())
                continue;
            float& side = banner->position() == AdPosition::Top ? top : bottom;
            side = std::max(side, banner->HeightInPixels());
        }
    if (canvas->screenInsetTop == top && canvas->screenInsetBottom == bottom)
        return;
    canvas->screenInsetTop = top;
    canvas->screenInsetBottom = bottom;
    // The scale follows in the same frame, so the layout never shows under the banner.
    if (auto* scaler = GetComponent<HudScaler>(); scaler && scaler->IsActiveAndEnabled())
        scaler->Apply();
}

}  // namespace engine
