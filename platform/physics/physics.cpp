#include "platform/physics/physics.h"

#include "platform/physics/physics_world.h"

namespace engine {

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance,
                      int layer_mask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->Raycast(origin, direction, hit, max_distance, layer_mask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float max_distance, int layer_mask,
                      QueryTriggerInteraction triggers) {
    // The hit details are thrown away; the caller learns only whether there was a hit.
    RaycastHit hit;
    return Raycast(origin, direction, hit, max_distance, layer_mask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float max_distance, int layer_mask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->SphereCast(origin, radius, direction, hit, max_distance, layer_mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layer_mask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapSphere(center, radius, layer_mask, triggers) : std::vector<Collider*>{};
}

Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Current();
    // Without a world the caller still gets a downward vector, not zero.
    return w ? w->gravity() : Vector3(0, -9.81f, 0);
}

void Physics::SetGravity(Vector3 g) {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->SetGravity(g);
}

bool Physics::QueriesHitTriggers() {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->QueriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool value) {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->SetQueriesHitTriggers(value);
}

}  // namespace engine
