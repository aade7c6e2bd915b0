#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/data/type_registry.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace engine {

// The sign of the slip is dropped. With the default curve a slip of 0.1 gives 0.5, and 0.5 lies
// halfway down to the asymptote and gives 0.875.
float WheelFrictionCurve::Evaluate(float slip) const {
    const float s = std::fabs(slip);
    const float ext = std::max(extremumSlip, 1e-4f);
    float value = 0;
    // The middle branch runs only for ext < s < asymptoteSlip, so its divisor is above zero; ext
    // itself is kept above zero for the first.
    if (s <= ext)
        value = extremumValue * s / ext;
    else if (s < asymptoteSlip)
        value =
            math::LerpUnclamped(extremumValue, asymptoteValue, (s - ext) / (asymptoteSlip - ext));
    else
        value = asymptoteValue;
    value *= stiffness;
    // A NaN or infinite field ends as no grip instead of spreading into forces.
    return std::isfinite(value) ? std::max(value, 0.0f) : 0.0f;
}

void WheelFrictionCurve::Fields(TypeBuilder<WheelFrictionCurve>& t) {
    t.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    t.Field("extremumValue", &WheelFrictionCurve::extremumValue);
    t.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    t.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    t.Field("stiffness", &WheelFrictionCurve::stiffness);
}

void JointSpring::Fields(TypeBuilder<JointSpring>& t) {
    t.Field("spring", &JointSpring::spring);
    t.Field("damper", &JointSpring::damper);
    t.Field("targetPosition", &JointSpring::targetPosition);
}

WheelCollider::WheelCollider() = default;

// Also leaves the world here, using the world stored in the wheel rather than the current one.
WheelCollider::~WheelCollider() {
    if (state_.world)
        state_.world->RemoveWheel(this);
}

void WheelCollider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddWheel(this);
}

void WheelCollider::OnDisable() {
    if (state_.world)
        state_.world->RemoveWheel(this);
}

float WheelCollider::rpm() const {
    // Radians per second to turns per minute: an omega of 2 pi gives 60.
    return state_.omega * 60.0f / (2.0f * std::numbers::pi_v<float>);
}

Rigidbody* WheelCollider::AttachedRigidbody() const {
    return state_.body;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!state_.grounded)
        return false;
    hit = state_.hit;
    // The collider is taken from the held Ref, not from the pointer copied with the hit.
    hit.collider = state_.ground.get();
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform* t = transform();
    const float travel =
        std::isfinite(suspensionDistance) ? std::max(suspensionDistance, 0.0f) : 0.0f;
    const Quaternion rot = t->rotation();
    // Compression counts up from full extension: with travel 0.3 and compression 0.1 the wheel
    // hangs 0.2 below center.
    position = t->TransformPoint(center) - rot * Vector3(0, 1, 0) * (travel - state_.compression);
    const float steer = std::isfinite(steerAngle) ? steerAngle : 0.0f;
    // Read from right to left: spin about the axle first, then steering, then the object's
    // rotation, so the axle itself turns with the steering.
    rotation = math::Normalize(rot * math::AngleAxis(steer, Vector3(0, 1, 0)) *
                               math::AngleAxis(state_.spin_angle, Vector3(1, 0, 0)));
}

void WheelCollider::Fields(TypeBuilder<WheelCollider>& t) {
    t.Field("center", &WheelCollider::center);
    t.Field("radius", &WheelCollider::radius);
    t.Field("mass", &WheelCollider::mass);
    t.Field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
    t.Field("suspensionSpring", &WheelCollider::suspensionSpring);
    t.Field("forwardFriction", &WheelCollider::forwardFriction);
    t.Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
    t.Field("motorTorque", &WheelCollider::motorTorque);
    t.Field("brakeTorque", &WheelCollider::brakeTorque);
    t.Field("steerAngle", &WheelCollider::steerAngle);
}

ENGINE_REGISTER_COMPONENT(WheelCollider);
ENGINE_REGISTER_RECORD(WheelFrictionCurve, "WheelFrictionCurve");
ENGINE_REGISTER_RECORD(JointSpring, "JointSpring");

}  // namespace engine
