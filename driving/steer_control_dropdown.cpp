#include "driving/steer_control_dropdown.h"

#include "driving/steer_control_settings.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace game {

void SteerControlDropdown::Fields(engine::TypeBuilder<SteerControlDropdown>&) {}
ENGINE_REGISTER_COMPONENT(SteerControlDropdown);

void SteerControlDropdown::Awake() {
    dropdown = GetComponent<engine::Dropdown>();
    if (!dropdown) {
        engine::Log::Warning("[SteerControlDropdown] " + Label() +
                             " has no dropdown on its object; one is added");
        dropdown = gameObject()->AddComponent<engine::Dropdown>();
    }
    dropdown->ClearOptions();
    dropdown->AddOptions({"Steering Wheel", "Buttons"});
    // Any stored value but 0 shows as buttons, as the driving scenes take it. Set silently, so
    // that neither this nor a listener from scene data writes it back.
    const bool buttons = SteerControlSettings::Mode() != SteerControlMode::SteeringWheel;
    dropdown->SetValueWithoutNotify(buttons ? 1 : 0);
    dropdown->RefreshShownValue();
    dropdown->onValueChanged.AddListener(this, &SteerControlDropdown::OnValueChanged);
}

void SteerControlDropdown::OnDestroy() {
    if (engine::Dropdown* d = dropdown.get())
        d->onValueChanged.RemoveListener(this, &SteerControlDropdown::OnValueChanged);
}

void SteerControlDropdown::OnValueChanged(int index) {
    SteerControlSettings::SetMode(static_cast<SteerControlMode>(index));
}

}  // namespace game
