#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace engine {

class Engine;
class Rigidbody;
class WheelCollider;

// The engine's physics world, a service (Engine::GetService<PhysicsWorld>()). It steps Bullet
// once per fixed step, keeps transforms and bodies in step, raises contact callbacks and
// answers the Physics queries. Its parts: the collision filters (filtering_world.h), the body
// builder, the wheel solver, the contact tracker and the queries (physics_queries.h).
//
// Transforms: a transform write by code (seen through Transform::version) teleports its body at
// the next update and resets its interpolation. Fixed-step callbacks see the physics pose;
// frame callbacks see interpolated bodies between their last two physics poses. A kinematic
// body below a body that moves follows its transform at every step.
//
// Contacts: enter, stay and exit per collider pair, after each step; none between two triggers.
// A pair whose sides are both asleep or static raises no stay; it still touches. A
// pair whose collider is disabled reports its exit at the next step; a destroyed collider's pairs
// end silently.
class PhysicsWorld {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current engine's world (made on first use); nullptr without an engine.
    static PhysicsWorld* Current();

    Engine& engine() { return engine_; }
    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 g);
    // What QueryTriggerInteraction::UseGlobal means.
    bool QueriesHitTriggers() const { return queries_hit_triggers_; }
    void SetQueriesHitTriggers(bool value) { queries_hit_triggers_ = value; }
    // Fraction of a fixed step that scaled time has run past the last step, 0..1.
    float InterpolationFraction() const;
    int64_t StepCount() const { return step_count_; }

    // The engine hooks call these.
    void BeforeFixedSteps();
    void Step(float dt);
    void AfterFixedSteps();

    // Brings Bullet up to date with the components (structure, code writes).
    void Sync();

    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance,
                 int layer_mask, QueryTriggerInteraction triggers);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                    float max_distance, int layer_mask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layer_mask,
                                         QueryTriggerInteraction triggers);

    // Registration, from the components' OnEnable / OnDisable.
    void AddBody(Rigidbody* body);
    void RemoveBody(Rigidbody* body);
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    void AddWheel(WheelCollider* wheel);
    void RemoveWheel(WheelCollider* wheel);

  private:
    struct Impl;

    void ResolveStructure();
    void AttachColliders();
    void AttachWheels();
    // Transform writes by code, and with `fields` the shape and body fields.
    void CheckCodeWrites(bool fields);
    void CheckColliderMoved(Collider& c);
    void CheckBodyFields(Rigidbody& b);
    void CheckBodyMoved(Rigidbody& b);
    void MarkForBuild(bool& dirty);
    void BuildBody(Rigidbody& body);
    void BuildStaticCollider(Collider& c);
    void PlaceBody(Rigidbody& body, Vector3 position, Quaternion rotation, bool teleport);
    void PlaceRidingTriggers(Rigidbody& body);
    void SetActivation(Rigidbody& body);
    void WriteBodyPose(Rigidbody& body, Vector3 position, Quaternion rotation);
    void RecordVersions(Rigidbody& body);
    void ApplyPending(Rigidbody& body, float dt);
    void WritePosesBack();
    void UpdateAabbsIfNeeded();
    bool HitTriggers(QueryTriggerInteraction triggers) const;
    Rigidbody* FindBodyFor(const Transform* t) const;

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Rigidbody*> wheeled_;  // bodies with wheels
    Vector3 gravity_{0, -9.81f, 0};
    bool queries_hit_triggers_ = false;
    uint64_t seen_changes_ = ~0ull;  // Transform::ChangeCount() when last compared
    bool structure_dirty_ = false;
    bool builds_pending_ = false;  // a body or static collider is marked dirty
    bool aabbs_dirty_ = true;
    int64_t step_count_ = 0;
};

}  // namespace engine
