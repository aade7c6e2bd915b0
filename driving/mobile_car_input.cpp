/*
 * Forwards button presses and releases to the truck controller as paired calls, holding no pressed
 * state of its own; with no controller bound, each call does nothing.
 */
#include "driving/mobile_car_input.h"

#include "platform/data/type_registry.h"

namespace game {

// Scene data refers to these methods by the quoted names, so renaming one breaks the buttons wired
// to it.
void MobileCarInput::Fields(engine::TypeBuilder<MobileCarInput>& t) {
    using C = MobileCarInput;
    t.Field("controller", &C::controller);
    t.Field("throttleValueWhileHeld", &C::throttleValueWhileHeld);
    t.Method("ThrottleDown", &C::ThrottleDown);
    t.Method("ThrottleUp", &C::ThrottleUp);
    t.Method("BrakeDown", &C::BrakeDown);
    t.Method("BrakeUp", &C::BrakeUp);
    t.Method("HandbrakeDown", &C::HandbrakeDown);
    t.Method("HandbrakeUp", &C::HandbrakeUp);
    t.Method("ReverseDown", &C::ReverseDown);
    t.Method("ReverseUp", &C::ReverseUp);
    t.Method("SteerLeftDown", &C::SteerLeftDown);
    t.Method("SteerLeftUp", &C::SteerLeftUp);
    t.Method("SteerRightDown", &C::SteerRightDown);
    t.Method("SteerRightUp", &C::SteerRightUp);
}
ENGINE_REGISTER_COMPONENT(MobileCarInput);

// The value is read at the moment of the press, so changing it during a hold has no effect until
// the next press.
void MobileCarInput::ThrottleDown() {
    if (auto* c = controller.get())
        c->SetThrottle(throttleValueWhileHeld);
}
void MobileCarInput::ThrottleUp() {
    if (auto* c = controller.get())
        c->SetThrottle(0);
}
void MobileCarInput::BrakeDown() {
    if (auto* c = controller.get())
        c->SetBrake(true);
}
void MobileCarInput::BrakeUp() {
    if (auto* c = controller.get())
        c->SetBrake(false);
}
void MobileCarInput::HandbrakeDown() {
    if (auto* c = controller.get())
        c->SetHandbrake(true);
}
void MobileCarInput::HandbrakeUp() {
    if (auto* c = controller.get())
        c->SetHandbrake(false);
}
// The controller changes gear once per hold, so ReverseUp must follow before another press can
// change it again.
void MobileCarInput::ReverseDown() {
    if (auto* c = controller.get())
        c->SetReverse(true);
}
void MobileCarInput::ReverseUp() {
    if (auto* c = controller.get())
        c->SetReverse(false);
}
// Left and right are sent as separate flags, not as an axis, so releasing one side leaves the
// other side's flag untouched.
void MobileCarInput::SteerLeftDown() {
    if (auto* c = controller.get())
        c->SetSteerLeft(true);
}
void MobileCarInput::SteerLeftUp() {
    if (auto* c = controller.get())
        c->SetSteerLeft(false);
}
void MobileCarInput::SteerRightDown() {
    if (auto* c = controller.get())
        c->SetSteerRight(true);
}
void MobileCarInput::SteerRightUp() {
    if (auto* c = controller.get())
        c->SetSteerRight(false);
}

}  // namespace game
