#include "driving/steer_ui_selector.h"

#include "platform/data/type_registry.h"

namespace game {

void SteerUISelector::Fields(engine::TypeBuilder<SteerUISelector>& t) {
    using C = SteerUISelector;
    t.Field("steeringWheelUIRoot", &C::steeringWheelUIRoot);
    t.Field("buttonsUIRoot", &C::buttonsUIRoot);
    t.Field("steeringWheelSpecificComponents", &C::steeringWheelSpecificComponents);
    t.Field("buttonsSpecificComponents", &C::buttonsSpecificComponents);
    // The cast picks the int overload; the bare name would be ambiguous.
    t.Method("ApplyMode", static_cast<void (C::*)(int)>(&C::ApplyMode));
}
ENGINE_REGISTER_COMPONENT(SteerUISelector);

void SteerUISelector::Start() {
    ApplyMode(SteerControlSettings::Mode());
}

void SteerUISelector::ApplyMode(int mode) {
    ApplyMode(static_cast<SteerControlMode>(mode));
}

void SteerUISelector::ApplyMode(SteerControlMode mode) {
    const bool wheel = mode == SteerControlMode::SteeringWheel;
    applied_ = true;
    shows_wheel_ = wheel;
    if (engine::GameObject* root = steeringWheelUIRoot.get())
        root->SetActive(wheel);
    if (engine::GameObject* root = buttonsUIRoot.get())
        root->SetActive(!wheel);
    for (const auto& c : steeringWheelSpecificComponents)
        if (engine::Component* component = c.get())
            component->SetEnabled(wheel);
    for (const auto& c : buttonsSpecificComponents)
        if (engine::Component* component = c.get())
            component->SetEnabled(!wheel);
}

}  // namespace game
