#pragma once

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/input/key_code.h"
#include "platform/scene/component.h"

namespace game {

// Drives the truck from the keyboard each frame, with its own smoothing of steering and
// throttle. Works only while enableOnAndroid is set; it then overwrites every input of the
// controller each frame.
class KeyboardCarInput : public engine::Component {
  public:
    engine::Ref<SimpleCarController_Mobile> controller;
    bool enableOnAndroid = false;
    float steerLerp = 10;     // axis units per second
    float throttleLerp = 12;  // per second
    engine::KeyCode keyThrottle = engine::KeyCode::W;
    engine::KeyCode keyBrake = engine::KeyCode::S;
    engine::KeyCode keyLeft = engine::KeyCode::A;
    engine::KeyCode keyRight = engine::KeyCode::D;
    engine::KeyCode keyHandbrake = engine::KeyCode::Space;
    engine::KeyCode keyReverse = engine::KeyCode::R;

    void Update() override;

    float smoothedSteer() const { return steerAxis; }
    float smoothedThrottle() const { return throttle01; }

    static void Fields(engine::TypeBuilder<KeyboardCarInput>& t);

  private:
    float steerAxis = 0;
    float throttle01 = 0;
};

}  // namespace game
