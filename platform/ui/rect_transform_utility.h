#pragma once

#include "platform/core/math.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen_camera.h"

namespace engine {

// Screen points and rectangles. Screen points are pixels from the bottom-left, y up. The camera
// is the one the rectangle's canvas is seen through: none for a screen-overlay canvas, whose
// world units are screen pixels. The rectangle's own rotation and scale count: the point is
// tested in the rectangle's plane.
class RectTransformUtility {
  public:
    RectTransformUtility() = delete;

    // False for none.
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint,
                                             const ScreenCamera* camera = nullptr);
    // Where the screen point meets the rectangle's plane; false when it doesn't (edge-on, or
    // behind the camera).
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint,
                                                   const ScreenCamera* camera, Vector3* world);
    // The same point in the rectangle's own space (the pivot is the origin).
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint,
                                                   const ScreenCamera* camera, Vector2* local);
    // Where the screen point meets the x-y plane of a transform, in world space and in the
    // transform's own space; false when it doesn't. Reads the transform as it is.
    static bool ScreenPointToPlane(const Transform& plane, Vector2 screenPoint,
                                   const ScreenCamera* camera, Vector3* world, Vector2* local);
    // Without a camera: the world point's x and y.
    static Vector2 WorldToScreenPoint(const ScreenCamera* camera, Vector3 world);
};

}  // namespace engine
