#pragma once

// Makes and removes the Bullet objects of bodies and static colliders: the compound shape of a
// body's colliders, its mass split, centre of mass and inertia, and the riding triggers.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"
#include "platform/physics/collider.h"

namespace engine {

class Rigidbody;

namespace physics_detail {

constexpr float kFriction = 0.6f;
constexpr float kMinScale = 1e-4f;
// Linear (m/s) and angular (rad/s) speeds below which a body may fall asleep.
constexpr float kSleepSpeed = 0.05f;

// The absolute scale, kept away from 0 so that shapes stay valid.
Vector3 AbsScale(Vector3 s);
// Transform-frame pose of a built body from its Bullet pose.
void BodyPose(const Rigidbody& b, Vector3& position, Quaternion& rotation);
// World-space box around a built collider; empty when it has no shape in the world.
Bounds ColliderBounds(const Collider& c);

class BodyBuilder {
  public:
    explicit BodyBuilder(btDiscreteDynamicsWorld& world) : world_(world) {}

    // Rebuilds the body from the colliders of `colliders` attached to it, keeping its pose and
    // velocities. Activation and the riding triggers' poses are left to the caller.
    void Build(Rigidbody& b, const std::vector<Collider*>& colliders, Vector3 gravity);
    // Rebuilds a collider without a body; false when it has no shape in the world.
    bool BuildStatic(Collider& c);
    void TearDown(Rigidbody& b);
    void TearDown(Collider& c);

  private:
    // A collider's shape within the body, in the unscaled transform frame.
    struct Part {
        Collider* collider;
        Vector3 origin;  // shape centre
        Quaternion rotation;
        float volume;
    };

    void StartPose(Rigidbody& b, Vector3& position, Quaternion& rotation) const;
    float UsableMass(Rigidbody& b) const;
    // Makes every attached collider's shape; triggers go to the body's trigger list.
    std::vector<Part> MakeParts(Rigidbody& b, const std::vector<Collider*>& colliders,
                                Vector3 position, Quaternion rotation);
    Vector3 CenterOfMass(const Rigidbody& b, const std::vector<Part>& parts,
                         Vector3 body_scale) const;
    // Fills the compound shape; returns the diagonal of the inertia about the centre of mass.
    btVector3 MakeCompound(Rigidbody& b, const std::vector<Part>& parts, Vector3 com, float mass);
    void AddRidingTriggers(Rigidbody& b);

    btDiscreteDynamicsWorld& world_;
    btEmptyShape empty_shape_;
};

}  // namespace physics_detail
}  // namespace engine
