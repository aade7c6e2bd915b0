#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/game_object.h"
#include "platform/ui/screen_camera.h"

namespace engine {

class PointerEventData;

// What every user-interface event hands its handlers. Event triggers pass it as BaseEventData*;
// AsPointer (or a dynamic_cast) tells a pointer event apart.
class BaseEventData {
  public:
    virtual ~BaseEventData() = default;
    virtual PointerEventData* AsPointer() { return nullptr; }
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

  private:
    bool used_ = false;
};

// The topmost graphic under a pointer.
struct RaycastResult {
    Ref<GameObject> gameObject;
    // The camera of the canvas it was found on; none for an overlay canvas.
    Ref<ScreenCamera> camera;
    int sortingOrder = 0;
    // Drawing position among all graphics of the frame; larger is on top.
    int depth = 0;
    Vector2 screenPosition{0, 0};
    Vector3 worldPosition{0, 0, 0};
    bool IsValid() const { return static_cast<bool>(gameObject); }
};

enum class InputButton { Left, Right, Middle };

// One pointer: a finger (pointerId = its finger id, 0 and up; button Left) or a mouse button
// (-1 left, -2 right, -3 middle). Positions are screen pixels from the bottom-left, y up.
class PointerEventData : public BaseEventData {
  public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    PointerEventData* AsPointer() override { return this; }

    int pointerId = kMouseLeftId;
    InputButton button = InputButton::Left;
    Vector2 position{0, 0};
    // Movement since the last frame.
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    // Presses on the same object in quick succession (0.3 s apart at most) count up.
    int clickCount = 0;
    float clickTime = 0;
    bool eligibleForClick = false;
    // Past the drag threshold: begin-drag was sent.
    bool dragging = false;
    // A drag handler's OnInitializePotentialDrag may clear it to drag from the first movement.
    bool useDragThreshold = true;

    // The objects the pointer is over (the entered one and its parents) and the press.
    Ref<GameObject> pointerEnter;
    std::vector<Ref<GameObject>> hovered;
    // Receives pointer-up and, released over it, the click.
    Ref<GameObject> pointerPress;
    // What the press hit, handler or not.
    Ref<GameObject> rawPointerPress;
    // The press target of the last press, kept after the release (for clickCount).
    Ref<GameObject> lastPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // The camera of the canvas pressed on; none for an overlay canvas.
    ScreenCamera* PressEventCamera() const { return pointerPressRaycast.camera.get(); }
    ScreenCamera* EnterEventCamera() const { return pointerCurrentRaycast.camera.get(); }
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

}  // namespace engine
