#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/scene/component.h"

class btRigidBody;
class btCompoundShape;

namespace engine {

class Collider;
class WheelCollider;
class PhysicsWorld;
template <class T>
class TypeBuilder;
template <class E>
struct EnumNames;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class RigidbodyInterpolation { None, Interpolate };

// What the physics world keeps of a body; read and written inside platform/physics only.
struct BodyState {
    BodyState();
    ~BodyState();
    BodyState(const BodyState&) = delete;
    BodyState& operator=(const BodyState&) = delete;

    // Read at every step: kept first, beside the body's fields.
    PhysicsWorld* world = nullptr;
    Transform* transform = nullptr;  // the body's own, kept while registered
    std::unique_ptr<btRigidBody> body;
    uint64_t seen_version = ~0ull;
    // Field values the body was built with.
    struct Built {
        float mass = -1;
        bool kinematic = false;
        bool gravity = true;
        Vector3 com{0, 0, 0};
        bool com_set = false;
        Vector3 scale{1, 1, 1};
    } built;
    Vector3 com{0, 0, 0};  // local, explicit when com_set
    bool com_set = false;
    bool dirty = true;
    bool has_pose = false;
    bool moved = false;         // kinematic, by MovePosition / MoveRotation this step
    bool awake = true;          // at the start of the step
    bool forces_added = false;  // since the last step; the values may still sum to zero
    std::optional<Vector3> move_position;
    std::optional<Quaternion> move_rotation;
    std::vector<Collider*> triggers;  // trigger colliders riding on the body
    // Transform poses of the last two steps, for interpolation.
    Vector3 previous_position{0, 0, 0};
    Quaternion previous_rotation{1, 0, 0, 0};
    Vector3 current_position{0, 0, 0};
    Quaternion current_rotation{1, 0, 0, 0};
    // Before the step, for contact reports.
    Vector3 pre_step_velocity{0, 0, 0};

    std::unique_ptr<btCompoundShape> compound;
    PhysicsOwner owner;
    std::vector<Collider*> children;  // compound children by index
    std::vector<Collider*> attached;  // every collider that belongs to the body
    std::vector<WheelCollider*> wheels;
    Vector3 com_offset{0, 0, 0};  // centre of mass in the unscaled transform frame, as built

    // Waiting for the next step.
    Vector3 force{0, 0, 0};
    Vector3 torque{0, 0, 0};
    Vector3 delta_v{0, 0, 0};
    Vector3 angular_accel{0, 0, 0};
    Vector3 angular_impulse{0, 0, 0};
    Vector3 delta_w{0, 0, 0};
    // Velocities kept while the body is not in the world.
    Vector3 velocity{0, 0, 0};
    Vector3 angular_velocity{0, 0, 0};
    int depth = 0;
    bool warned_mass = false;

    bool HasPendingForces() const;
    void ClearPendingForces();
};

// A body simulated by the physics world, made of the colliders on its object and on descendants
// that have no body of their own.
class Rigidbody : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1;  // kg
    float drag = 0;  // share of linear velocity lost per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

    // Centre of mass in the object's local space. Computed from the colliders until set; once
    // set it stays until ResetCenterOfMass.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(Vector3 local);
    void ResetCenterOfMass();
    bool CenterOfMassSet() const { return state_.com_set; }
    Vector3 WorldCenterOfMass() const;

    // World-space velocities of the centre of mass (m/s, rad/s).
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);
    Vector3 GetPointVelocity(Vector3 world_point) const;

    // The pose of the body in the physics world (not the interpolated one).
    Vector3 position() const;
    Quaternion rotation() const;

    // Forces act in the next physics step (the current one when called from FixedUpdate).
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 local_force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 world_point, ForceMode mode = ForceMode::Force);

    // Kinematic bodies: the pose the body reaches in the next step, with the velocity that
    // takes. On a dynamic body they teleport it.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Resting bodies without wheels fall asleep after two seconds below 5 cm/s; forces,
    // velocity writes, moves and a change to what they rest on wake them. Kinematic bodies
    // and bodies with wheels never sleep.
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<Rigidbody>& t);

    // The physics layer's state of this body.
    BodyState& PhysicsState() { return state_; }
    const BodyState& PhysicsState() const { return state_; }

  private:
    bool Usable(Vector3 v, const char* what);

    BodyState state_;
};

template <>
struct EnumNames<ForceMode> {
    static constexpr std::array names = {"Force", "Acceleration", "Impulse", "VelocityChange"};
};
template <>
struct EnumNames<RigidbodyInterpolation> {
    static constexpr std::array names = {"None", "Interpolate"};
};

}  // namespace engine
