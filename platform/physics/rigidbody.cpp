#include "platform/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/body_builder.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace engine {

using namespace physics_detail;

// Defined here, where the Bullet headers are included, because the unique_ptr members need
// complete types to be destroyed and the header only forward-declares them.
BodyState::BodyState() = default;
BodyState::~BodyState() = default;

// The flag gives a cheap early exit. The sums still need comparing, since +5 and -5 on one axis
// set the flag yet leave nothing to apply.
bool BodyState::HasPendingForces() const {
    if (!forces_added)
        return false;
    const Vector3 zero(0);
    return force != zero || torque != zero || delta_v != zero || delta_w != zero ||
           angular_accel != zero || angular_impulse != zero;
}

void BodyState::ClearPendingForces() {
    force = torque = delta_v = delta_w = angular_accel = angular_impulse = Vector3(0);
    forces_added = false;
}

Rigidbody::Rigidbody() = default;

// The world lists bodies by raw pointer, so one that is still registered has to leave before its
// memory goes.
Rigidbody::~Rigidbody() {
    if (state_.world)
        state_.world->RemoveBody(this);
}

void Rigidbody::Fields(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass);
    t.Field("drag", &Rigidbody::drag);
    t.Field("angularDrag", &Rigidbody::angularDrag);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("interpolation", &Rigidbody::interpolation);
    t.Custom("centerOfMass", [](Rigidbody& r, const Json& j, ReadContext& ctx) {
        Vector3 v{0, 0, 0};
        if (FieldCodec<Vector3>::Read(j, v, ctx))
            r.SetCenterOfMass(v);
    });
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddBody(this);
}

// Leaves the world it joined, which need not be the current engine's.
void Rigidbody::OnDisable() {
    if (state_.world)
        state_.world->RemoveBody(this);
}

bool Rigidbody::Usable(Vector3 v, const char* what) {
    if (IsFinite(v))
        return true;
    Log::Warning("Physics: " + Label() + ": " + what + " is not finite; ignored");
    return false;
}

Vector3 Rigidbody::centerOfMass() const {
    if (state_.com_set)
        return state_.com;
    // com_offset has the scale already applied, so dividing returns it to local space: an offset
    // of 1 under scale 2 reads as 0.5.
    const Vector3 s = state_.built.scale;
    return {state_.com_offset.x / s.x, state_.com_offset.y / s.y, state_.com_offset.z / s.z};
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
    if (!Usable(local, "centre of mass"))
        return;
    state_.com = local;
    state_.com_set = true;
}

void Rigidbody::ResetCenterOfMass() {
    state_.com_set = false;
}

Vector3 Rigidbody::WorldCenterOfMass() const {
    if (state_.body)
        return ToGlm(state_.body->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass());
}

Vector3 Rigidbody::velocity() const {
    return state_.body ? ToGlm(state_.body->getLinearVelocity()) : state_.velocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!Usable(v, "velocity"))
        return;
    if (state_.body && !state_.built.kinematic) {
        state_.body->activate(true);
        state_.body->setLinearVelocity(ToBt(v));
    } else
        state_.velocity = v;
}

Vector3 Rigidbody::AngularVelocity() const {
    return state_.body ? ToGlm(state_.body->getAngularVelocity()) : state_.angular_velocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!Usable(w, "angular velocity"))
        return;
    if (state_.body && !state_.built.kinematic) {
        state_.body->activate(true);
        state_.body->setAngularVelocity(ToBt(w));
    } else
        state_.angular_velocity = w;
}

Vector3 Rigidbody::GetPointVelocity(Vector3 world_point) const {
    if (!state_.body)
        return state_.velocity;
    // Bullet expects the offset from the centre of mass in world axes and returns v + w × r: a
    // spin of (0,2,0) at offset (1,0,0) adds (0,0,-2).
    return ToGlm(state_.body->getVelocityInLocalPoint(ToBt(world_point) -
                                                      state_.body->getCenterOfMassPosition()));
}

Vector3 Rigidbody::position() const {
    if (!state_.body || !state_.world)
        return transform()->position();
    Vector3 p;
    Quaternion q;
    BodyPose(*this, p, q);
    return p;
}

Quaternion Rigidbody::rotation() const {
    if (!state_.body || !state_.world)
        return transform()->rotation();
    Vector3 p;
    Quaternion q;
    BodyPose(*this, p, q);
    return q;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!Usable(force, "force"))
        return;
    // A zero, negative or non-finite mass counts as 1, which keeps the division below finite.
    const float m = std::isfinite(mass) && mass > 0 ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force:
            state_.force += force;
            break;
        case ForceMode::Acceleration:
            // Mass is applied now, from the current field: 3 m/s² on 2 kg adds 6 N, and an impulse
            // of 10 adds 5 m/s to delta_v.
            state_.force += force * m;
            break;
        case ForceMode::Impulse:
            state_.delta_v += force / m;
            break;
        case ForceMode::VelocityChange:
            state_.delta_v += force;
            break;
    }
    state_.forces_added = true;
}

void Rigidbody::AddRelativeForce(Vector3 local_force, ForceMode mode) {
    // The direction is turned to world space at the call, so later rotation doesn't turn a waiting
    // force.
    AddForce(transform()->TransformDirection(local_force), mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!Usable(torque, "torque"))
        return;
    // Each mode has its own sum because turning torque into spin takes the inertia, which isn't
    // applied here.
    switch (mode) {
        case ForceMode::Force:
            state_.torque += torque;
            break;
        case ForceMode::Acceleration:
            state_.angular_accel += torque;
            break;
        case ForceMode::Impulse:
            state_.angular_impulse += torque;
            break;
        case ForceMode::VelocityChange:
            state_.delta_w += torque;
            break;
    }
    state_.forces_added = true;
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 world_point, ForceMode mode) {
    if (!Usable(force, "force") || !Usable(world_point, "force position"))
        return;
    AddForce(force, mode);
    AddTorque(glm::cross(world_point - WorldCenterOfMass(), force), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
    // Only records the target; a later call before it is consumed replaces it.
    if (Usable(p, "position"))
        state_.move_position = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (IsFinite(q))
        state_.move_rotation = math::Normalize(q);
    else
        Log::Warning("Physics: " + Label() + ": rotation is not finite; ignored");
}

void Rigidbody::WakeUp() {
    if (state_.body)
        state_.body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return state_.body && !state_.body->isActive();
}

ENGINE_REGISTER_COMPONENT(Rigidbody);

}  // namespace engine
