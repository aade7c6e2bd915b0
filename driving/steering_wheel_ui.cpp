#include "driving/steering_wheel_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/scene/time.h"
#include "platform/ui/rect_transform_utility.h"

namespace game {

using engine::math::Clamp;
using engine::math::Clamp01;

void SteeringWheelUI::Fields(engine::TypeBuilder<SteeringWheelUI>& t) {
    using C = SteeringWheelUI;
    t.Field("controller", &C::controller);
    t.Field("wheel", &C::wheel);
    t.Field("maxWheelDegrees", &C::maxWheelDegrees);
    t.Field("releaseSpeed", &C::releaseSpeed);
    t.Field("invert", &C::invert);
    t.Field("dragLerp", &C::dragLerp);
    t.Field("keyLeft", &C::keyLeft);
    t.Field("keyRight", &C::keyRight);
    t.Field("keyTurnSpeed", &C::keyTurnSpeed);
    t.Method("SetController", &C::SetController);
    t.Method("SetControllerFrom", &C::SetControllerFrom);
}
ENGINE_REGISTER_COMPONENT(SteeringWheelUI);

void SteeringWheelUI::SetController(SimpleCarController_Mobile* newController) {
    controller = newController;
}

void SteeringWheelUI::SetControllerFrom(engine::GameObject* vehicleRoot) {
    controller =
        vehicleRoot ? vehicleRoot->GetComponentInChildren<SimpleCarController_Mobile>() : nullptr;
}

void SteeringWheelUI::Start() {
    if (!wheel)
        wheel = GetComponent<engine::RectTransform>();
    if (engine::RectTransform* w = wheel.get()) {
        const engine::Vector3 p = w->position();
        center = {p.x, p.y};
    } else {
        center = {0, 0};
    }
    wheelAngle = 0;
    targetWheelAngle = 0;
}

float SteeringWheelUI::GetPointerAngle(engine::Vector2 screenPos) const {
    const engine::Vector2 d = screenPos - center;
    return engine::math::Atan2Deg(d.y, d.x);
}

void SteeringWheelUI::OnPointerDown(engine::PointerEventData& eventData) {
    engine::RectTransform* w = wheel.get();
    if (!w)
        return;
    isHeld = true;
    center = engine::RectTransformUtility::WorldToScreenPoint(eventData.PressEventCamera(),
                                                              w->position());
    pointerPrevAngle = GetPointerAngle(eventData.position);
    targetWheelAngle = wheelAngle;
    TellHeld(true);
}

void SteeringWheelUI::OnDrag(engine::PointerEventData& eventData) {
    if (!isHeld)
        return;
    // Only the change since the last event counts, taken the short way round. From 170 to -170 the
    // step is -20, not 340.
    const float a = GetPointerAngle(eventData.position);
    // Clockwise finger motion gives a positive step.
    float d = engine::math::DeltaAngle(a, pointerPrevAngle);
    if (invert)
        d = -d;
    targetWheelAngle += d;
    // Limits the target too, so that turning back after dragging past the stop acts at once. A
    // limit of 0 or less means no stop.
    if (maxWheelDegrees > 0)
        targetWheelAngle = Clamp(targetWheelAngle, -maxWheelDegrees, maxWheelDegrees);
    pointerPrevAngle = a;
}

// A key still down keeps the wheel held.
void SteeringWheelUI::OnPointerUp(engine::PointerEventData& /*eventData*/) {
    isHeld = false;
    if (!keyHeld)
        TellHeld(false);
}

// Switched off while held (the component alone, so no pointer-up comes): let go, so neither
// the wheel nor the controller's hold flag stays stuck. The angles are kept.
void SteeringWheelUI::OnDisable() {
    if (!isHeld && !keyHeld)
        return;
    isHeld = false;
    keyHeld = false;
    TellHeld(false);
}

void SteeringWheelUI::TellHeld(bool held) {
    if (auto* c = controller.get())
        c->SteeringWheelHold(held);
}

// The keys move the target as a finger turning steadily would; both down hold it still.
void SteeringWheelUI::FollowKeys(float dt) {
    using engine::Input;
    using engine::KeyCode;
    const bool left = keyLeft != KeyCode::None && Input::GetKey(keyLeft);
    const bool right = keyRight != KeyCode::None && Input::GetKey(keyRight);
    const bool down = left || right;
    if (down != keyHeld) {
        keyHeld = down;
        if (!isHeld) {
            targetWheelAngle = wheelAngle;
            TellHeld(down);
        }
    }
    if (!down)
        return;
    const float dir = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    targetWheelAngle += dir * keyTurnSpeed * std::max(dt, 0.0f);
    if (maxWheelDegrees > 0)
        targetWheelAngle = Clamp(targetWheelAngle, -maxWheelDegrees, maxWheelDegrees);
}

void SteeringWheelUI::Update() {
    const float dt = engine::Time::UnscaledDeltaTime();
    FollowKeys(dt);
    if (isHeld || keyHeld) {
        const float k = Clamp01(1.0f - std::exp(-dragLerp * std::max(dt, 0.0f)));
        wheelAngle += (targetWheelAngle - wheelAngle) * k;
    } else {
        wheelAngle = engine::math::MoveTowards(wheelAngle, 0.0f, releaseSpeed * dt);
        targetWheelAngle = wheelAngle;
    }
    if (maxWheelDegrees > 0)
        wheelAngle = Clamp(wheelAngle, -maxWheelDegrees, maxWheelDegrees);
    ApplyVisualAndSend();
}

void SteeringWheelUI::ApplyVisualAndSend() {
    if (engine::RectTransform* w = wheel.get())
        w->SetLocalRotation(engine::math::Euler(0, 0, -wheelAngle));
    auto* c = controller.get();
    if (c && maxWheelDegrees > 0.0001f)
        c->SetSteerAxis(Clamp(wheelAngle / maxWheelDegrees, -1.0f, 1.0f));
}

}  // namespace game
