/*
 * Builds a Bullet box from centre and size with the scale baked in, and gives the key and volume
 * that go with it.
 */
#include "platform/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/bullet_convert.h"

namespace engine {

Collider::ShapeKey BoxCollider::Key() const {
    return {1, {center.x, center.y, center.z, size.x, size.y, size.z, 0}, 0, isTrigger};
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vector3 scale, Vector3& offset) const {
    if (!physics_detail::IsFinite(center) || !physics_detail::IsFinite(size)) {
        Log::Error("Physics: " + Label() + " has a non-finite centre or size; left out");
        return nullptr;
    }
    // Bullet takes half extents. A flat size such as (1, 0, 1) still gets 1e-4 on its thin axis.
    const Vector3 half = glm::max(glm::abs(size * scale) * 0.5f, Vector3(1e-4f));
    offset = center * scale;
    auto shape = std::make_unique<btBoxShape>(physics_detail::ToBt(half));
    const float smallest = std::min({half.x, half.y, half.z});
    // Keeps the margin well inside small boxes: a smallest half extent of 0.05 gives 0.01.
    shape->setMargin(std::min(0.04f, smallest * 0.2f));
    return shape;
}

float BoxCollider::Volume(Vector3 scale) const {
    // Not clamped, so a flat box has volume 0.
    const Vector3 s = glm::abs(size * scale);
    return s.x * s.y * s.z;
}

void BoxCollider::Fields(TypeBuilder<BoxCollider>& t) {
    t.Inherit<Collider>();
    t.Field("center", &BoxCollider::center);
    t.Field("size", &BoxCollider::size);
}

ENGINE_REGISTER_COMPONENT(BoxCollider);

}  // namespace engine
