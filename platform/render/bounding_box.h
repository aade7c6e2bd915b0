#pragma once

#include "platform/core/math.h"

namespace engine {

// An axis-aligned box by its centre and half size.
struct BoundingBox {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};

    BoundingBox() = default;
    // size: the full size of the box.
    BoundingBox(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    bool Contains(Vector3 p) const {
        const Vector3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // The box around this one carried by a matrix.
    BoundingBox Transformed(const Matrix4& m) const {
        BoundingBox out;
        out.center = Vector3(m * Vector4(center, 1));
        const glm::mat3 a = glm::mat3(m);
        out.extents =
            glm::abs(a[0]) * extents.x + glm::abs(a[1]) * extents.y + glm::abs(a[2]) * extents.z;
        return out;
    }
};

}  // namespace engine
