#include "cameras/horizontal_field_of_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace game {

void HorizontalFieldOfView::Fields(engine::TypeBuilder<HorizontalFieldOfView>& t) {
    t.Field("minHorizontal", &HorizontalFieldOfView::minHorizontal);
    t.Field("maxVertical", &HorizontalFieldOfView::maxVertical);
}

ENGINE_REGISTER_COMPONENT(HorizontalFieldOfView);

namespace {
constexpr float kWidest = 170;  // a wider perspective is no longer a view
float HalfTan(float degrees) {
    return std::tan(degrees * 0.5f * engine::math::kDeg2Rad);
}
}  // namespace

float HorizontalFieldOfView::VerticalFor(float vertical, float aspect) const {
    if (!(minHorizontal > 0) || !std::isfinite(minHorizontal) || !(aspect > 0) ||
        !std::isfinite(aspect))
        return vertical;
    const float cap = std::isfinite(maxVertical) ? std::clamp(maxVertical, 1.0f, kWidest) : kWidest;
    const float wanted = std::min(minHorizontal, kWidest);
    const float needed = 2 * std::atan(HalfTan(wanted) / aspect) * engine::math::kRad2Deg;
    return needed > vertical ? std::max(vertical, std::min(needed, cap)) : vertical;
}

void HorizontalFieldOfView::OnEnable() {
    if (auto* cam = GetComponent<engine::Camera>())
        own_ = cam->fieldOfView;
    else
        engine::Log::Warning("[Camera] HorizontalFieldOfView on " + gameObject()->name() +
                             " has no camera beside it.");
}

void HorizontalFieldOfView::LateUpdate() {
    auto* cam = GetComponent<engine::Camera>();
    if (!cam || own_ < 0)
        return;
    cam->fieldOfView = VerticalFor(own_, cam->aspect());
}

void HorizontalFieldOfView::OnDisable() {
    if (auto* cam = GetComponent<engine::Camera>(); cam && own_ >= 0)
        cam->fieldOfView = own_;
}

}  // namespace game
