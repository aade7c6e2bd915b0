#pragma once

#include "platform/core/math.h"

namespace engine {

// A half line from an origin along a unit direction.
struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};

    Ray() = default;
    // The direction is normalised; a zero direction gives +z.
    Ray(Vector3 o, Vector3 d) : origin(o), direction(math::Normalize(d)) {
        if (direction == Vector3(0, 0, 0))
            direction = Vector3(0, 0, 1);
    }
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
