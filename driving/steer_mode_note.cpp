#include "driving/steer_mode_note.h"

#include "driving/steer_control_settings.h"
#include "platform/data/type_registry.h"

namespace game {

void SteerModeNote::Fields(engine::TypeBuilder<SteerModeNote>& t) {
    t.Field("selector", &SteerModeNote::selector);
    t.Field("note", &SteerModeNote::note);
}
ENGINE_REGISTER_COMPONENT(SteerModeNote);

void SteerModeNote::Update() {
    engine::GameObject* shown = note.get();
    if (!shown)
        return;
    const SteerUISelector* s = selector.get();
    const bool saved_wheel = SteerControlSettings::Mode() == SteerControlMode::SteeringWheel;
    const bool pending = s && s->applied() && s->showsWheel() != saved_wheel;
    if (shown->ActiveSelf() != pending)
        shown->SetActive(pending);
}

}  // namespace game
