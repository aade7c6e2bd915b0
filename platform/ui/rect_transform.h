#pragma once

#include <array>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_rect.h"

namespace engine {

class Canvas;

// A user-interface rectangle laid out in its parent's rectangle (the screen for a root canvas).
// The anchors are fractions of the parent rectangle; the pivot is the point of this one that sits
// at the anchor reference point plus anchoredPosition; the size is the anchors' span plus
// sizeDelta. The object's Transform follows: its local x, y is the pivot in the parent's space,
// so on a screen-overlay canvas the world position is the pivot in screen pixels. Rotation and
// scale are the Transform's own (the picture turns about its pivot).
//
// The Transform is updated at the layout pass (each frame, before pointer events and before
// rendering) and at once by every world-space read below. Moving the Transform directly moves
// anchoredPosition by as much, so the move sticks.
class RectTransform : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};

    // This rectangle in its own space: the pivot is the origin.
    UiRect rect() const;
    // The RectTransform of the parent object, if it has one.
    RectTransform* ParentRect() const;

    // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners();
    // The pivot in world space (screen pixels on an overlay canvas).
    Vector3 position();
    Quaternion LocalRotation() const;
    void SetLocalRotation(Quaternion q);
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vector3 e);
    Vector3 LocalScale() const;
    void SetLocalScale(Vector3 s);

    // Brings the Transforms of this rectangle and its ancestors up to date now.
    void UpdateLayout();
    // The rect and world corners as the last layout pass left them, without syncing again (for
    // readers that run right after UiSystem::UpdateLayout).
    const UiRect& LaidOutRect() const { return rect_; }
    std::array<Vector3, 4> LaidOutWorldCorners() const;

    void Awake() override;
    void OnDestroy() override;

    static void Fields(TypeBuilder<RectTransform>& t);

  private:
    friend class UiSystem;
    // The canvas on this object that sizes it to the screen, if any.
    Canvas* DrivingCanvas() const;
    // A layout pass syncs each rectangle once, parents first, and keeps its rect for its
    // children.
    static uint64_t NewPass();
    void SyncChain(uint64_t pass);
    // The driving canvas and the parent's rectangle as SyncChain found them.
    void SyncSelf(uint64_t pass, Canvas* canvas, const RectTransform* parent);

    Vector2 written_{0, 0};
    bool synced_ = false;
    uint64_t pass_ = 0;
    UiRect rect_;
};

}  // namespace engine
