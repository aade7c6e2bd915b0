#include "driving/keyboard_car_input.h"

#include "platform/core/math.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/scene/time.h"

namespace game {

void KeyboardCarInput::Fields(engine::TypeBuilder<KeyboardCarInput>& t) {
    using C = KeyboardCarInput;
    t.Field("controller", &C::controller);
    t.Field("enableOnAndroid", &C::enableOnAndroid);
    t.Field("steerLerp", &C::steerLerp);
    t.Field("throttleLerp", &C::throttleLerp);
    t.Field("keyThrottle", &C::keyThrottle);
    t.Field("keyBrake", &C::keyBrake);
    t.Field("keyLeft", &C::keyLeft);
    t.Field("keyRight", &C::keyRight);
    t.Field("keyHandbrake", &C::keyHandbrake);
    t.Field("keyReverse", &C::keyReverse);
}
ENGINE_REGISTER_COMPONENT(KeyboardCarInput);

void KeyboardCarInput::Update() {
    using engine::Input;
    using engine::math::MoveTowards;
    SimpleCarController_Mobile* c = controller.get();
    if (!c || !enableOnAndroid)
        return;
    const float dt = engine::Time::DeltaTime();

    float steer_target = 0;
    if (Input::GetKey(keyLeft))
        steer_target -= 1;
    if (Input::GetKey(keyRight))
        steer_target += 1;
    steerAxis = MoveTowards(steerAxis, steer_target, steerLerp * dt);
    c->SteeringWheelHold(false);
    c->SetSteerAxis(steerAxis);

    const float throttle_target = Input::GetKey(keyThrottle) ? 1.0f : 0.0f;
    throttle01 = MoveTowards(throttle01, throttle_target, throttleLerp * dt);
    c->SetThrottle(throttle01);

    c->SetBrake(Input::GetKey(keyBrake));
    c->SetHandbrake(Input::GetKey(keyHandbrake));
    c->SetReverse(Input::GetKey(keyReverse));
}

}  // namespace game
