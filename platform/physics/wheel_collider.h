#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/component.h"

namespace engine {

class Collider;
class Rigidbody;
class PhysicsWorld;
template <class T>
class TypeBuilder;

// Tyre force against slip: rises linearly from (0, 0) to the extremum, then runs straight to
// the asymptote and stays there. Values are friction coefficients (force per unit load).
struct WheelFrictionCurve {
    float extremumSlip = 0.2f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.75f;
    float stiffness = 1.0f;

    // Coefficient at a slip of this size.
    float Evaluate(float slip) const;
    static void Fields(TypeBuilder<WheelFrictionCurve>& t);
};

// Suspension spring (N/m), damper (N s/m) and rest point along the travel (0 fully extended,
// 1 fully compressed).
struct JointSpring {
    float spring = 150000;
    float damper = 15000;
    float targetPosition = 0.5f;
    static void Fields(TypeBuilder<JointSpring>& t);
};

struct WheelHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 1, 0};
    Vector3 forwardDir{0, 0, 1};
    Vector3 sidewaysDir{1, 0, 0};
    float force = 0;  // suspension load, N
    // Slip ratio (w r - v) / max(|v|, |w r|): positive when the wheel spins, -1 when it is
    // locked on a moving truck, about 0 when it rolls.
    float forwardSlip = 0;
    // Slip angle in radians; positive when the tyre slides to its right.
    float sidewaysSlip = 0;
    Collider* collider = nullptr;
};

// What the physics world keeps of a wheel; read and written inside platform/physics only.
struct WheelState {
    PhysicsWorld* world = nullptr;
    Rigidbody* body = nullptr;
    float omega = 0;        // rad/s
    float spin_angle = 0;   // degrees
    float compression = 0;  // m, 0 fully extended
    float sprung_mass = 0;
    bool grounded = false;
    WheelHit hit;
    Ref<Collider> ground;
    // Impulses of the last step, to warm-start the next one.
    float lambda_forward = 0;
    float lambda_side = 0;
    float lambda_brake = 0;
    bool warned = false;
};

// A ray-cast wheel on the nearest ancestor Rigidbody. Not a collider: it raises no contact
// callbacks. The suspension travels down the object's local -y from `center`.
class WheelCollider : public Component {
  public:
    WheelCollider();
    ~WheelCollider() override;

    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    float mass = 80;  // kg, for the spin inertia
    float suspensionDistance = 0.3f;
    float forceAppPointDistance = 0;  // above the contact point, m
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.2f, 1.0f, 0.8f, 0.75f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.6f, 0.75f, 1.0f};

    // Read back exactly as written; they act until written again.
    float motorTorque = 0;  // N m, positive drives forward
    float brakeTorque = 0;  // N m, a negative value counts as 0
    float steerAngle = 0;   // degrees about the wheel's up axis, positive turns right

    // Signed wheel speed, positive rolling forward.
    float rpm() const;
    bool IsGrounded() const { return state_.grounded; }
    // The body mass this wheel carries.
    float SprungMass() const { return state_.sprung_mass; }
    Rigidbody* AttachedRigidbody() const;

    // False (hit unchanged) when the wheel touches nothing.
    bool GetGroundHit(WheelHit& hit) const;
    // Wheel centre after suspension travel; rotation with steering and spin.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;

    void OnEnable() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<WheelCollider>& t);

    // The physics layer's state of this wheel.
    WheelState& PhysicsState() { return state_; }
    const WheelState& PhysicsState() const { return state_; }

  private:
    WheelState state_;
};

}  // namespace engine
