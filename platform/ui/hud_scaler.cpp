#include "platform/ui/hud_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/input/screen.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace engine {

void HudScaler::Fields(TypeBuilder<HudScaler>& t) {
    t.Field("referenceHeight", &HudScaler::referenceHeight);
    t.Field("minWidth", &HudScaler::minWidth);
}
ENGINE_REGISTER_COMPONENT(HudScaler);

float HudScaler::ScaleFor(float width, float height, float referenceHeight, float minWidth) {
    // The comparisons are negated so that NaN is refused too, as every comparison with NaN is
    // false.
    if (!(width > 0) || !(height > 0) || !(referenceHeight > 0) || !std::isfinite(width) ||
        !std::isfinite(height) || !std::isfinite(referenceHeight))
        return 0;
    float scale = height / referenceHeight;
    // At 800 x 800 with the default fields, the height gives 0.741 and the width 800 / 1280 =
    // 0.625. The smaller wins, leaving the canvas exactly 1280 units wide.
    if (minWidth > 0 && std::isfinite(minWidth))
        scale = std::min(scale, width / minWidth);
    return scale;
}

void HudScaler::OnEnable() {
    Apply();
}

void HudScaler::LateUpdate() {
    Apply();
}

void HudScaler::Apply() {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas) {
        if (!warned_)
            Log::Warning("[HudScaler] " + Label() + " has no canvas on its object");
        warned_ = true;
        return;
    }
    // The canvas's own part of the screen: a banner's strip left free takes from its height.
    const UiRect area = canvas->ScreenArea(
        {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
    const float scale = ScaleFor(area.width, area.height, referenceHeight, minWidth);
    if (scale > 0) {
        canvas->scaleFactor = scale;
        return;
    }
    // No screen yet is normal before the first frame; a bad reference height is not.
    if (!(referenceHeight > 0 && std::isfinite(referenceHeight)) && !warned_) {
        Log::Warning("[HudScaler] " + Label() + ": referenceHeight " +
                     std::to_string(referenceHeight) +
                     " must be above 0; the canvas keeps its scale");
        warned_ = true;
    }
}

}  // namespace engine
