#pragma once

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Handlers of the on-screen driving buttons, bound in scene data to the buttons' pointer-down
// and pointer-up events. The held states live in the controller; without a controller every
// handler does nothing.
class MobileCarInput : public engine::Component {
  public:
    // Set by the player spawner when the truck is spawned.
    engine::Ref<SimpleCarController_Mobile> controller;
    float throttleValueWhileHeld = 1;

    void ThrottleDown();
    void ThrottleUp();
    void BrakeDown();
    void BrakeUp();
    void HandbrakeDown();
    void HandbrakeUp();
    void ReverseDown();
    void ReverseUp();
    void SteerLeftDown();
    void SteerLeftUp();
    void SteerRightDown();
    void SteerRightUp();

    static void Fields(engine::TypeBuilder<MobileCarInput>& t);
};

}  // namespace game
