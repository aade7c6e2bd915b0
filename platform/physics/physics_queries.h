#pragma once

// Ray, sphere-sweep and overlap queries against the Bullet world, with the engine's filters.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace engine {

class Collider;
class ProjectSettings;
class Rigidbody;

namespace physics_detail {

// Which colliders a query may report.
struct QueryFilter {
    const ProjectSettings* project = nullptr;
    const Rigidbody* exclude_body = nullptr;
    int layer_mask = -1;
    int collide_with_layer = -1;  // wheels: the layer matrix against this layer
    bool hit_triggers = false;

    bool ObjectMayHit(const btCollisionObject* o) const;
    bool Accepts(const Collider* c) const;
};

// Closest hit from `from` to `to`; false when there is none. The hit's distance is the fraction
// of the way times `length`.
bool RayTest(btCollisionWorld& world, const QueryFilter& filter, Vector3 from, Vector3 to,
             float length, RaycastHit& hit);
// Colliders touching or inside the sphere, each once.
std::vector<Collider*> OverlapTest(btCollisionWorld& world, const QueryFilter& filter,
                                   Vector3 center, float radius);
// First collider the sphere meets from `origin` along `dir` (unit) for `length`, past those in
// `skip`.
bool SphereSweepTest(btCollisionWorld& world, const QueryFilter& filter, Vector3 origin,
                     float radius, Vector3 dir, float length, const std::vector<Collider*>& skip,
                     RaycastHit& hit);

}  // namespace physics_detail
}  // namespace engine
