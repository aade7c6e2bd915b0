#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

// What the user interface needs of a camera: a canvas drawn through a camera, and pointer events
// on it, go through these two mappings. The render layer's camera implements them. Screen points
// are pixels from the bottom-left, y up.
class ScreenCamera : public Component {
  public:
    // x, y: the screen point; z: the distance in front of the camera.
    virtual Vector3 WorldToScreenPoint(Vector3 world) const = 0;
    // The line of sight through a screen point: world origin and unit direction.
    virtual void ScreenPointToRay(Vector2 screen, Vector3* origin, Vector3* direction) const = 0;
};

}  // namespace engine
