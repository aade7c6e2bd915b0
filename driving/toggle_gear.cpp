/*
 * Flips one flag and shows one object or the other by it; until the first call both keep the
 * active state they already had.
 */
#include "driving/toggle_gear.h"

#include "platform/data/type_registry.h"

namespace game {

void ToggleGear::Fields(engine::TypeBuilder<ToggleGear>& t) {
    t.Field("objectA", &ToggleGear::objectA);
    t.Field("objectB", &ToggleGear::objectB);
    t.Method("Toggle", &ToggleGear::Toggle);
}
ENGINE_REGISTER_COMPONENT(ToggleGear);

void ToggleGear::Toggle() {
    isAActive = !isAActive;
    if (engine::GameObject* a = objectA.get())
        a->SetActive(isAActive);
    if (engine::GameObject* b = objectB.get())
        b->SetActive(!isAActive);
}

}  // namespace game
