/*
 * Declares the sphere collider, whose centre and radius are unscaled local values; scale is passed
 * in when shape or volume is computed.
 */
#pragma once

#include "platform/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;

    ShapeKey Key() const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale, Vector3& offset) const override;
    float Volume(Vector3 scale) const override;
    static void Fields(TypeBuilder<SphereCollider>& t);
};

}  // namespace engine
