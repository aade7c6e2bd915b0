#pragma once

#include "platform/physics/collider.h"

namespace engine {

// A capsule along the local x (direction 0), y (1) or z (2) axis; height includes both caps.
class CapsuleCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    ShapeKey Key() const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale, Vector3& offset) const override;
    float Volume(Vector3 scale) const override;
    static void Fields(TypeBuilder<CapsuleCollider>& t);

  private:
    // Scaled radius and cylinder length.
    void Dimensions(Vector3 scale, float& r, float& cylinder) const;
};

}  // namespace engine
