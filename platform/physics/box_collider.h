/*
 * Declares a collider shaped as a box, with its centre and full edge lengths in the collider's own
 * frame before scaling.
 */
#pragma once

#include "platform/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};

    ShapeKey Key() const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale, Vector3& offset) const override;
    float Volume(Vector3 scale) const override;
    static void Fields(TypeBuilder<BoxCollider>& t);
};

}  // namespace engine
