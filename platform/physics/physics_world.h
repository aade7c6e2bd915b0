#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btRigidBody;

namespace engine {

class Engine;
class Collider;
class Rigidbody;
class WheelCollider;
class Component;

// What a Bullet collision object stands for: a body's compound (collider null; the child index
// names the collider) or one collider (static, or a trigger riding on `body`).
struct PhysicsOwner {
    Rigidbody* body = nullptr;
    Collider* collider = nullptr;
};

// The engine's physics world, a service (Engine::GetService<PhysicsWorld>()). It steps Bullet
// once per fixed step, keeps transforms and bodies in step, raises contact callbacks and
// answers the Physics queries.
//
// Transforms: a transform write by code (seen through Transform::version) teleports its body at
// the next update and resets its interpolation. Fixed-step callbacks see the physics pose;
// frame callbacks see interpolated bodies between their last two physics poses.
//
// Contacts: enter, stay and exit per collider pair, after each step. A pair whose collider is
// disabled reports its exit at the next step; a destroyed collider's pairs end silently.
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
    void setGravity(Vector3 g);
    bool queriesHitTriggers = false;
    // Fraction of a fixed step that scaled time has run past the last step, 0..1.
    float InterpolationFraction() const;
    int64_t step_count() const { return step_count_; }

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
    void MarkStructureDirty() { structure_dirty_ = true; }

    // Internal to the physics layer.
    btDiscreteDynamicsWorld& bullet();
    Collider* ColliderOf(const btCollisionObject* object, int child_index) const;
    bool LayersCollide(int a, int b) const;
    Bounds BoundsOf(const Collider& collider) const;
    // Transform-frame pose of a body from its Bullet pose.
    void BodyPose(const Rigidbody& body, Vector3& position, Quaternion& rotation) const;

  private:
    struct Impl;
    struct PairState;

    void ResolveStructure();
    void CheckCodeWrites();
    void BuildBody(Rigidbody& body);
    void TearDownBody(Rigidbody& body);
    void BuildStaticCollider(Collider& c);
    void TearDownCollider(Collider& c);
    void PlaceBody(Rigidbody& body, Vector3 position, Quaternion rotation, bool teleport);
    void PlaceRidingTriggers(Rigidbody& body);
    void SetActivation(Rigidbody& body);
    void WakePartners(const Collider* collider);
    void WriteBodyPose(Rigidbody& body, Vector3 position, Quaternion rotation);
    void RecordVersions(Rigidbody& body);
    void ApplyPending(Rigidbody& body, float dt);
    void UpdateWheels(float dt);
    void UpdateAabbsIfNeeded();
    void CollectPairs();
    void DispatchContacts();
    void RaiseContact(int phase, const PairState& pair);
    void DropPairsOf(Collider* collider, bool report_exit);
    Rigidbody* FindBodyFor(const Collider& c) const;

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<WheelCollider*> wheels_;
    Vector3 gravity_{0, -9.81f, 0};
    bool structure_dirty_ = false;
    bool aabbs_dirty_ = true;
    int64_t step_count_ = 0;
};

}  // namespace engine
