#include "driving/steering_wheel_ui_polar.h"

#include <algorithm>
#include <cmath>

#include "platform/data/type_registry.h"
#include "platform/scene/time.h"

namespace game {

using engine::math::Clamp;
using engine::math::Clamp01;

void SteeringWheelUI_Polar::Fields(engine::TypeBuilder<SteeringWheelUI_Polar>& t) {
    using C = SteeringWheelUI_Polar;
    t.Field("controller", &C::controller);
    t.Field("wheel", &C::wheel);
    t.Field("touchArea", &C::touchArea);
    t.Field("maxVisualDegrees", &C::maxVisualDegrees);
    t.Field("maxOutputDegrees", &C::maxOutputDegrees);
    t.Field("releaseSpeed", &C::releaseSpeed);
    t.Field("smoothing", &C::smoothing);
    t.Field("deadzoneDegrees", &C::deadzoneDegrees);
    t.Field("invert", &C::invert);
    t.Field("recenterOnExit", &C::recenterOnExit);
}
ENGINE_REGISTER_COMPONENT(SteeringWheelUI_Polar);

void SteeringWheelUI_Polar::Awake() {
    if (!wheel)
        wheel = GetComponent<engine::RectTransform>();
}

void SteeringWheelUI_Polar::Start() {
    RecalcCenter();
    ApplyVisual();
}

// Corners 0 and 2 are opposite, so their midpoint is the centre wherever the rectangle's own pivot
// lies. With no rectangle the last centre stays.
void SteeringWheelUI_Polar::RecalcCenter() {
    engine::RectTransform* r = touchArea ? touchArea.get() : wheel.get();
    if (!r)
        return;
    const auto corners = r->GetWorldCorners();
    centerScreen = {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

float SteeringWheelUI_Polar::GetRawAngle(engine::Vector2 screenPos) const {
    const engine::Vector2 d = screenPos - centerScreen;
    // Within 0.01 px of the pivot there is no usable direction; the previous angle makes the step
    // zero.
    if (glm::dot(d, d) < 0.0001f)
        return prevAngleRaw;
    return engine::math::Atan2Deg(d.y, d.x);
}

void SteeringWheelUI_Polar::OnPointerDown(engine::PointerEventData& eventData) {
    held = true;
    RecalcCenter();
    prevAngleRaw = GetRawAngle(eventData.position);
    // The two limits can drive the angles apart, so a press puts the picture back on the output,
    // within its own limit.
    if (std::abs(visualAngle - outputAngle) > 0.01f)
        visualAngle = Clamp(outputAngle, -maxVisualDegrees, maxVisualDegrees);
    ApplyVisual();
    SendToController();
}

void SteeringWheelUI_Polar::OnDrag(engine::PointerEventData& eventData) {
    if (!held)
        return;
    const float r = GetRawAngle(eventData.position);
    // Counter-clockwise finger motion gives a positive step.
    float d = engine::math::DeltaAngle(prevAngleRaw, r);
    prevAngleRaw = r;
    if (invert)
        d = -d;
    d *= 1.0f - Clamp01(smoothing);
    visualAngle = Clamp(visualAngle + d, -maxVisualDegrees, maxVisualDegrees);
    outputAngle = Clamp(outputAngle + d, -maxOutputDegrees, maxOutputDegrees);
    // The zero is stored, so the next step starts from the centre again.
    if (std::abs(outputAngle) < deadzoneDegrees)
        outputAngle = 0;
    if (std::abs(visualAngle) < deadzoneDegrees)
        visualAngle = 0;
    SendToController();
    ApplyVisual();
}

void SteeringWheelUI_Polar::OnPointerUp(engine::PointerEventData& /*eventData*/) {
    held = false;
}

// Switched off while held (no pointer-up comes to a disabled component): let go, so it springs
// back once it is on again.
void SteeringWheelUI_Polar::OnDisable() {
    held = false;
}

void SteeringWheelUI_Polar::Update() {
    if (held)
        return;
    const float s = releaseSpeed * engine::Time::DeltaTime();
    visualAngle = engine::math::MoveTowards(visualAngle, 0.0f, s);
    outputAngle = engine::math::MoveTowards(outputAngle, 0.0f, s);
    SendToController();
    ApplyVisual();
}

void SteeringWheelUI_Polar::SendToController() {
    // The divisor is at least 1, which also rules out a division by zero.
    if (auto* c = controller.get())
        c->SetSteerAxis(Clamp(outputAngle / std::max(maxOutputDegrees, 1.0f), -1.0f, 1.0f));
}

void SteeringWheelUI_Polar::ApplyVisual() {
    if (engine::RectTransform* w = wheel.get())
        w->SetLocalRotation(engine::math::Euler(0, 0, -visualAngle));
}

}  // namespace game
