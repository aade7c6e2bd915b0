#pragma once

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/input/key_code.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rect_transform.h"

namespace game {

// The on-screen steering wheel: a finger dragged around the wheel's pivot turns it, with an
// exponential response; released, it springs back to the centre at a fixed angular speed (in
// real time, so also while the game is paused). While held it tells the controller, which then
// does not pull the axis back, and it sends its angle as the steering axis every frame.
//
// keyLeft and keyRight are a finger for the keyboard: while one is down the wheel is held and
// turns towards full lock at keyTurnSpeed; let go, it springs back as after a release. The
// wheel stays the one writer of the axis, so its picture shows what the keys steer.
class SteeringWheelUI : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IDragHandler {
  public:
    engine::Ref<SimpleCarController_Mobile> controller;
    // The picture that turns; its position is the pivot of the drag. Unset: the own rectangle.
    engine::Ref<engine::RectTransform> wheel;
    // Turn limit each way; 0 or less is no limit, and at 0.0001 or less no axis is sent.
    float maxWheelDegrees = 160;
    float releaseSpeed = 250;  // degrees per second
    bool invert = false;
    float dragLerp = 12;  // per second
    engine::KeyCode keyLeft = engine::KeyCode::None;
    engine::KeyCode keyRight = engine::KeyCode::None;
    float keyTurnSpeed = 320;  // degrees per second

    void SetController(SimpleCarController_Mobile* newController);
    // The first controller on vehicleRoot or its active children; none without a root.
    void SetControllerFrom(engine::GameObject* vehicleRoot);

    // Two wheels on one object would both take every press.
    bool OnePerObject() const override { return true; }
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;

    // A pointer or a key holds the wheel.
    bool IsHeld() const { return isHeld || keyHeld; }
    // Degrees; positive is clockwise on screen and steers right.
    float angle() const { return wheelAngle; }
    float targetAngle() const { return targetWheelAngle; }

    static void Fields(engine::TypeBuilder<SteeringWheelUI>& t);

  private:
    float GetPointerAngle(engine::Vector2 screenPos) const;
    void ApplyVisualAndSend();
    void FollowKeys(float dt);
    void TellHeld(bool held);

    bool isHeld = false;
    bool keyHeld = false;
    engine::Vector2 center{0, 0};
    float wheelAngle = 0;
    float targetWheelAngle = 0;
    float pointerPrevAngle = 0;
};

}  // namespace game
