#pragma once

#include <vector>

#include "driving/steer_control_settings.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// Shows the steering wheel's panel or the steer buttons' panel of a driving scene, as the saved
// steering mode says, before the first frame; optional input components are switched to match.
// Any mode other than 0 counts as buttons.
class SteerUISelector : public engine::Component {
  public:
    engine::Ref<engine::GameObject> steeringWheelUIRoot;
    engine::Ref<engine::GameObject> buttonsUIRoot;
    // Enabled in wheel mode, disabled otherwise; missing or destroyed entries are skipped.
    std::vector<engine::Ref<engine::Component>> steeringWheelSpecificComponents;
    // Enabled in buttons mode, disabled otherwise.
    std::vector<engine::Ref<engine::Component>> buttonsSpecificComponents;

    void Start() override;
    void ApplyMode(SteerControlMode mode);
    // The same with the mode as its number, for scene bindings.
    void ApplyMode(int mode);

    // Whether a mode has been applied, and whether it showed the wheel.
    bool applied() const { return applied_; }
    bool showsWheel() const { return shows_wheel_; }

    static void Fields(engine::TypeBuilder<SteerUISelector>& t);

  private:
    bool applied_ = false;
    bool shows_wheel_ = true;
};

}  // namespace game
