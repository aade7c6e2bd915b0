#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// Swaps the two faces of the gear button. It does not touch the controller: the gear changes
// through the reverse handlers.
class ToggleGear : public engine::Component {
  public:
    engine::Ref<engine::GameObject> objectA;  // shown while isAActive
    engine::Ref<engine::GameObject> objectB;  // shown otherwise

    // Bound to the button's click. A face that is not set is skipped.
    void Toggle();

    bool aActive() const { return isAActive; }

    static void Fields(engine::TypeBuilder<ToggleGear>& t);

  private:
    bool isAActive = true;
};

}  // namespace game
