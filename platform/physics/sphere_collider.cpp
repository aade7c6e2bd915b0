/*
 * Turns a sphere component's fields into a Bullet shape, a change key and a volume. MakeShape and
 * Volume share one radius rule, so the volume matches the shape that collides. A non-finite centre
 * or radius is logged and yields no shape.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/bullet_convert.h"

namespace engine {

namespace {
// The largest scale axis counts, since a sphere can't stretch: 0.5 at scale (1, 2, 3) gives 1.5.
// The floor keeps the radius above zero.
float Radius(float radius, Vector3 scale) {
    return std::max(std::fabs(radius) * std::max({scale.x, scale.y, scale.z}), 1e-4f);
}
}  // namespace

Collider::ShapeKey SphereCollider::Key() const {
    return {2, {center.x, center.y, center.z, radius, 0, 0, 0}, 0, isTrigger};
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vector3 scale, Vector3& offset) const {
    if (!physics_detail::IsFinite(center) || !std::isfinite(radius)) {
        Log::Error("Physics: " + Label() + " has a non-finite centre or radius; left out");
        return nullptr;
    }
    offset = center * scale;
    return std::make_unique<btSphereShape>(Radius(radius, scale));
}

float SphereCollider::Volume(Vector3 scale) const {
    const float r = Radius(radius, scale);
    return 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
}

void SphereCollider::Fields(TypeBuilder<SphereCollider>& t) {
    t.Inherit<Collider>();
    t.Field("center", &SphereCollider::center);
    t.Field("radius", &SphereCollider::radius);
}

ENGINE_REGISTER_COMPONENT(SphereCollider);

}  // namespace engine
