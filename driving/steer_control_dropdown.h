#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/dropdown.h"

namespace game {

// The settings dropdown of the steering mode: "Steering Wheel" (0) and "Buttons" (1). Shows the
// saved mode when created and saves every choice at once; the driving scenes apply it at their
// next start. Needs a dropdown on the same object.
class SteerControlDropdown : public engine::Component {
  public:
    void Awake() override;
    void OnDestroy() override;

    static void Fields(engine::TypeBuilder<SteerControlDropdown>& t);

  private:
    void OnValueChanged(int index);

    engine::Ref<engine::Dropdown> dropdown;
};

}  // namespace game
