/*
 * Builds a Bullet capsule along one of three axes with the scale baked in. MakeShape and Volume
 * both get their sizes from Dimensions, so the shape and its share of a body's mass agree.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/bullet_convert.h"

namespace engine {

Collider::ShapeKey CapsuleCollider::Key() const {
    return {3,
            {center.x, center.y, center.z, radius, height, static_cast<float>(direction), 0},
            0,
            isTrigger};
}

void CapsuleCollider::Dimensions(Vector3 scale, float& r, float& cylinder) const {
    // A direction out of range falls back to 1, as does the default case in MakeShape.
    const int axis = direction >= 0 && direction <= 2 ? direction : 1;
    float across = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis)
            across = std::max(across, scale[i]);
    // The larger of the two cross scales counts, as a capsule stays round. Scale (2, 3, 1) with
    // radius 0.5, height 2 and direction 1 gives r = 1, total 6 and cylinder 4.
    r = std::max(std::fabs(radius) * across, 1e-4f);
    // At least both caps, so the cylinder is never negative; a height that is too small gives a
    // sphere.
    const float total = std::max(std::fabs(height) * scale[axis], 2 * r);
    cylinder = total - 2 * r;
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vector3 scale, Vector3& offset) const {
    if (!physics_detail::IsFinite(center) || !std::isfinite(radius) || !std::isfinite(height)) {
        Log::Error("Physics: " + Label() + " has a non-finite centre, radius or height; left out");
        return nullptr;
    }
    if (direction < 0 || direction > 2)
        Log::Warning("Physics: " + Label() + " has direction " + std::to_string(direction) +
                     " (0, 1 or 2); using 1");
    float r = 0;
    float cylinder = 0;
    Dimensions(scale, r, cylinder);
    offset = center * scale;
    switch (direction) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default:
            // Bullet's plain capsule lies along y, and its height leaves out the caps.
            return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

float CapsuleCollider::Volume(Vector3 scale) const {
    float r = 0;
    float cylinder = 0;
    Dimensions(scale, r, cylinder);
    // A cylinder plus the two caps, which make one full sphere.
    return std::numbers::pi_v<float> * r * r * (cylinder + 4.0f / 3.0f * r);
}

void CapsuleCollider::Fields(TypeBuilder<CapsuleCollider>& t) {
    t.Inherit<Collider>();
    t.Field("center", &CapsuleCollider::center);
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}

ENGINE_REGISTER_COMPONENT(CapsuleCollider);

}  // namespace engine
