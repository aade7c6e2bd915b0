#include "platform/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

namespace engine {

using namespace physics_detail;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_)
        world_->RemoveBody(this);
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
            r.setCenterOfMass(v);
    });
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddBody(this);
}

void Rigidbody::OnDisable() {
    if (world_)
        world_->RemoveBody(this);
}

bool Rigidbody::Usable(Vector3 v, const char* what) {
    if (IsFinite(v))
        return true;
    Log::Warning("Physics: " + Label() + ": " + what + " is not finite; ignored");
    return false;
}

Vector3 Rigidbody::centerOfMass() const {
    if (com_set_)
        return com_;
    const Vector3 s = built_.scale;
    return {com_offset_.x / s.x, com_offset_.y / s.y, com_offset_.z / s.z};
}

void Rigidbody::setCenterOfMass(Vector3 local) {
    if (!Usable(local, "centre of mass"))
        return;
    com_ = local;
    com_set_ = true;
}

void Rigidbody::ResetCenterOfMass() {
    com_set_ = false;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (body_)
        return ToGlm(body_->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass());
}

Vector3 Rigidbody::velocity() const {
    return body_ ? ToGlm(body_->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(Vector3 v) {
    if (!Usable(v, "velocity"))
        return;
    if (body_ && !built_.kinematic) {
        body_->activate(true);
        body_->setLinearVelocity(ToBt(v));
    } else
        velocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
    return body_ ? ToGlm(body_->getAngularVelocity()) : angular_velocity_;
}

void Rigidbody::setAngularVelocity(Vector3 w) {
    if (!Usable(w, "angular velocity"))
        return;
    if (body_ && !built_.kinematic) {
        body_->activate(true);
        body_->setAngularVelocity(ToBt(w));
    } else
        angular_velocity_ = w;
}

Vector3 Rigidbody::GetPointVelocity(Vector3 world_point) const {
    if (!body_)
        return velocity_;
    return ToGlm(
        body_->getVelocityInLocalPoint(ToBt(world_point) - body_->getCenterOfMassPosition()));
}

Vector3 Rigidbody::position() const {
    if (!body_ || !world_)
        return transform()->position();
    Vector3 p;
    Quaternion q;
    world_->BodyPose(*this, p, q);
    return p;
}

Quaternion Rigidbody::rotation() const {
    if (!body_ || !world_)
        return transform()->rotation();
    Vector3 p;
    Quaternion q;
    world_->BodyPose(*this, p, q);
    return q;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!Usable(force, "force"))
        return;
    const float m = std::isfinite(mass) && mass > 0 ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force:
            force_ += force;
            break;
        case ForceMode::Acceleration:
            force_ += force * m;
            break;
        case ForceMode::Impulse:
            delta_v_ += force / m;
            break;
        case ForceMode::VelocityChange:
            delta_v_ += force;
            break;
    }
}

void Rigidbody::AddRelativeForce(Vector3 local_force, ForceMode mode) {
    AddForce(transform()->TransformDirection(local_force), mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!Usable(torque, "torque"))
        return;
    switch (mode) {
        case ForceMode::Force:
            torque_ += torque;
            break;
        case ForceMode::Acceleration:
            angular_accel_ += torque;
            break;
        case ForceMode::Impulse:
            angular_impulse_ += torque;
            break;
        case ForceMode::VelocityChange:
            delta_w_ += torque;
            break;
    }
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 world_point, ForceMode mode) {
    if (!Usable(force, "force") || !Usable(world_point, "force position"))
        return;
    AddForce(force, mode);
    AddTorque(glm::cross(world_point - worldCenterOfMass(), force), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (Usable(p, "position"))
        move_position_ = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (IsFinite(q))
        move_rotation_ = math::Normalize(q);
    else
        Log::Warning("Physics: " + Label() + ": rotation is not finite; ignored");
}

void Rigidbody::WakeUp() {
    if (body_)
        body_->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return body_ && !body_->isActive();
}

ENGINE_REGISTER_COMPONENT(Rigidbody);

}  // namespace engine
