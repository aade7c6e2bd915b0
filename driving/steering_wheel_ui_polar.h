#pragma once

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rect_transform.h"

namespace game {

// A second wheel design: separate limits for the picture and the output, a share of each drag
// step dropped, a dead zone around the centre and a return in game time. It never reports that
// it is held. Its pivot is the centre of the rectangle's world corners taken as screen
// coordinates, so it works on a screen-overlay canvas only. With invert false a
// counter-clockwise finger turns the picture clockwise.
class SteeringWheelUI_Polar : public engine::Component,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IDragHandler {
  public:
    engine::Ref<SimpleCarController_Mobile> controller;
    engine::Ref<engine::RectTransform> wheel;      // unset at creation: the own rectangle
    engine::Ref<engine::RectTransform> touchArea;  // when set, its centre is the pivot
    float maxVisualDegrees = 120;
    float maxOutputDegrees = 120;
    float releaseSpeed = 300;  // degrees per second of game time
    float smoothing = 0.15f;   // share of each drag step dropped, 0..1
    float deadzoneDegrees = 2;
    bool invert = false;
    bool recenterOnExit = true;  // kept in scene data; nothing reads it

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;

    bool IsHeld() const { return held; }
    float visual() const { return visualAngle; }
    float output() const { return outputAngle; }
    engine::Vector2 pivotOnScreen() const { return centerScreen; }

    static void Fields(engine::TypeBuilder<SteeringWheelUI_Polar>& t);

  private:
    void RecalcCenter();
    float GetRawAngle(engine::Vector2 screenPos) const;
    void ApplyVisual();
    void SendToController();

    bool held = false;
    engine::Vector2 centerScreen{0, 0};
    float prevAngleRaw = 0;
    float visualAngle = 0;
    float outputAngle = 0;
    float visualVel = 0;  // nothing uses it
};

}  // namespace game
