#pragma once

#include <limits>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Collider;
class Rigidbody;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    // From the origin along the direction; for a sphere cast, the distance the centre moved.
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
};

// Queries on the current engine's physics world. Masks: bit i for layer i, -1 for all. Without
// an engine every query finds nothing.
class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr int kAllLayers = -1;

    // The closest hit along the ray. A zero or non-finite direction hits nothing.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float max_distance = kInfinity, int layer_mask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float max_distance = kInfinity,
                        int layer_mask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The first collider a sphere meets moving along the direction; colliders that the sphere
    // already overlaps at the origin are ignored.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float max_distance = kInfinity, int layer_mask = kAllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere, each once.
    static std::vector<Collider*> OverlapSphere(
        Vector3 center, float radius, int layer_mask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    // What UseGlobal means: false, queries ignore triggers.
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);
};

}  // namespace engine
