#include "platform/physics/body_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace engine::physics_detail {

namespace {

constexpr float kMinMass = 1e-7f;

bool Near(Vector3 a, Vector3 b) {
    return glm::length(a - b) < 1e-5f;
}
bool Near(Quaternion a, Quaternion b) {
    // The dot product of two unit quaternions is the cosine of half the angle between them. q and
    // -q are the same rotation, hence the absolute value.
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-7f;
}

// Inertia of a part of mass m about the body's centre of mass, `d` away from it.
btMatrix3x3 PartInertia(const btCollisionShape& shape, float m, Quaternion rotation,
                        const btVector3& d) {
    // Bullet gives the moments along the shape's own axes; r * diag * r^T turns them into the
    // body's axes.
    btVector3 local(0, 0, 0);
    shape.calculateLocalInertia(m, local);
    const btMatrix3x3 r(ToBt(rotation));
    const btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
    btMatrix3x3 rotated = r * diag * r.transpose();
    // Parallel axis theorem, per unit of mass: |d|^2 on the diagonal minus the outer product of d
    // with itself. With d = (2, 0, 0) and m = 3 this adds 0 about x and 12 about y and z.
    const btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                            -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),
                            -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
    for (int row = 0; row < 3; ++row)
        rotated[row] += shift[row] * m;
    return rotated;
}

}  // namespace

Vector3 AbsScale(Vector3 s) {
    // A scale of (-2, 0, 1) becomes (2, 1e-4, 1): mirroring is dropped and a flattened axis keeps
    // a little thickness.
    return {std::max(std::fabs(s.x), kMinScale), std::max(std::fabs(s.y), kMinScale),
            std::max(std::fabs(s.z), kMinScale)};
}

void BodyPose(const Rigidbody& b, Vector3& position, Quaternion& rotation) {
    const BodyState& s = b.PhysicsState();
    const btTransform& t = s.body->getWorldTransform();
    rotation = math::Normalize(ToGlm(t.getRotation()));
    position = ToGlm(t.getOrigin()) - rotation * s.com_offset;
}

Bounds ColliderBounds(const Collider& c) {
    const ColliderState& s = c.PhysicsState();
    if (!s.shape)
        return {};
    btTransform t;
    const BodyState* body = s.body ? &s.body->PhysicsState() : nullptr;
    if (s.object) {
        t = s.object->getWorldTransform();
    } else if (body && body->body && body->compound && s.child_index >= 0) {
        t = body->body->getWorldTransform() * body->compound->getChildTransform(s.child_index);
    } else {
        return {};
    }
    btVector3 lo;
    btVector3 hi;
    s.shape->getAabb(t, lo, hi);
    return {ToGlm((lo + hi) * 0.5f), ToGlm(hi - lo)};
}

void BodyBuilder::TearDown(Collider& c) {
    ColliderState& s = c.PhysicsState();
    if (s.object) {
        world_.removeCollisionObject(s.object.get());
        s.object.reset();
    }
    s.bullet_object = nullptr;
    s.shape.reset();
    s.child_index = -1;
}

void BodyBuilder::TearDown(Rigidbody& b) {
    BodyState& s = b.PhysicsState();
    for (Collider* c : s.triggers) {
        ColliderState& cs = c->PhysicsState();
        if (cs.object) {
            world_.removeCollisionObject(cs.object.get());
            cs.object.reset();
        }
    }
    for (Collider* c : s.attached)
        c->PhysicsState().bullet_object = nullptr;
    if (s.body) {
        s.velocity = ToGlm(s.body->getLinearVelocity());
        s.angular_velocity = ToGlm(s.body->getAngularVelocity());
        world_.removeRigidBody(s.body.get());
        s.body.reset();
    }
    s.compound.reset();
}

bool BodyBuilder::BuildStatic(Collider& c) {
    ColliderState& s = c.PhysicsState();
    TearDown(c);
    s.dirty = false;
    s.built_key = c.Key();
    Transform* t = c.transform();
    s.seen_version = t->version();
    const Vector3 scale = AbsScale(t->LossyScale());
    Vector3 offset{0, 0, 0};
    s.shape = c.MakeShape(scale, offset);
    if (!s.shape)
        return false;
    s.baked_scale = scale;
    s.shape_offset = offset;
    const Vector3 pos = t->position();
    const Quaternion rot = t->rotation();
    if (!IsFinite(pos) || !IsFinite(rot)) {
        Log::Error("Physics: " + c.Label() + " has a non-finite pose; left out");
        s.shape.reset();
        return false;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setWorldTransform(MakeTransform(pos + rot * offset, rot));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    s.object->setFriction(kFriction);
    s.object->setActivationState(ISLAND_SLEEPING);  // static: never moves by itself
    s.owner = {nullptr, &c};
    s.object->setUserPointer(&s.owner);
    world_.addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
    s.bullet_object = s.object.get();
    return true;
}

void BodyBuilder::StartPose(Rigidbody& b, Vector3& position, Quaternion& rotation) const {
    const BodyState& s = b.PhysicsState();
    Transform* t = b.transform();
    if (s.has_pose && s.body && t->version() == s.seen_version) {
        position = s.current_position;
        rotation = s.current_rotation;
    } else {
        position = t->position();
        rotation = t->rotation();
    }
    if (!IsFinite(position) || !IsFinite(rotation)) {
        Log::Error("Physics: " + b.Label() + " has a non-finite pose; placed at the origin");
        position = Vector3(0);
        rotation = math::Identity();
    }
}

float BodyBuilder::UsableMass(Rigidbody& b) const {
    const float mass = b.mass;
    if (std::isfinite(mass) && mass >= kMinMass)
        return mass;
    const float used = std::isfinite(mass) && mass > 0 ? kMinMass : 1.0f;
    BodyState& s = b.PhysicsState();
    if (!s.warned_mass)
        Log::Warning("Physics: " + b.Label() + " has mass " + std::to_string(mass) + "; using " +
                     std::to_string(used));
    s.warned_mass = true;
    return used;
}

std::vector<BodyBuilder::Part> BodyBuilder::MakeParts(Rigidbody& b,
                                                      const std::vector<Collider*>& colliders,
                                                      Vector3 position, Quaternion rotation) {
    BodyState& s = b.PhysicsState();
    const Quaternion inv_rot = glm::inverse(rotation);
    s.children.clear();
    s.triggers.clear();
    s.attached.clear();
    std::vector<Part> parts;
    for (Collider* c : colliders) {
        ColliderState& cs = c->PhysicsState();
        if (cs.body != &b)
            continue;
        s.attached.push_back(c);
        TearDown(*c);
        cs.dirty = false;
        cs.built_key = c->Key();
        Transform* ct = c->transform();
        cs.seen_version = ct->version();
        if (!c->CanMove()) {
            if (!cs.warned)
                Log::Warning("Physics: " + c->Label() + " can't move with " + b.Label() +
                             "; left out");
            cs.warned = true;
            continue;
        }
        const Vector3 scale = AbsScale(ct->LossyScale());
        cs.local_position = inv_rot * (ct->position() - position);
        cs.local_rotation = math::Normalize(inv_rot * ct->rotation());
        cs.baked_scale = scale;
        Vector3 offset{0, 0, 0};
        cs.shape = c->MakeShape(scale, offset);
        if (!cs.shape)
            continue;
        cs.shape_offset = offset;
        if (c->isTrigger) {
            s.triggers.push_back(c);
            continue;
        }
        parts.push_back({c, cs.local_position + cs.local_rotation * offset, cs.local_rotation,
                         c->Volume(scale)});
    }
    return parts;
}

Vector3 BodyBuilder::CenterOfMass(const Rigidbody& b, const std::vector<Part>& parts,
                                  Vector3 body_scale) const {
    // Explicit, else the volume-weighted centre of the shapes.
    const BodyState& s = b.PhysicsState();
    if (s.com_set)
        return s.com * body_scale;
    float total_volume = 0;
    Vector3 weighted{0, 0, 0};
    for (const Part& p : parts) {
        total_volume += p.volume;
        weighted += p.origin * p.volume;
    }
    return total_volume > 0 ? weighted / total_volume : Vector3(0);
}

btVector3 BodyBuilder::MakeCompound(Rigidbody& b, const std::vector<Part>& parts, Vector3 com,
                                    float mass) {
    BodyState& s = b.PhysicsState();
    float total_volume = 0;
    for (const Part& p : parts)
        total_volume += p.volume;
    // Inertia about the centre of mass in the body frame; its diagonal is used.
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        ColliderState& cs = p.collider->PhysicsState();
        cs.child_index = static_cast<int>(i);
        s.children.push_back(p.collider);
        s.compound->addChildShape(MakeTransform(p.origin - com, p.rotation), cs.shape.get());
        const float m = total_volume > 0 ? mass * p.volume / total_volume
                                         : mass / static_cast<float>(parts.size());
        const btMatrix3x3 part = PartInertia(*cs.shape, m, p.rotation, ToBt(p.origin - com));
        for (int row = 0; row < 3; ++row)
            inertia[row] += part[row];
    }
    btVector3 diag_inertia(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (parts.empty())
        diag_inertia = btVector3(1, 1, 1) * (mass / 6.0f);
    const float floor = mass * 1e-4f;
    diag_inertia.setMax(btVector3(floor, floor, floor));
    return diag_inertia;
}

void BodyBuilder::AddRidingTriggers(Rigidbody& b) {
    // Triggers ride on the body as objects of their own.
    for (Collider* c : b.PhysicsState().triggers) {
        ColliderState& cs = c->PhysicsState();
        cs.object = std::make_unique<btCollisionObject>();
        cs.object->setCollisionShape(cs.shape.get());
        cs.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
        cs.owner = {&b, c};
        cs.object->setUserPointer(&cs.owner);
        world_.addCollisionObject(cs.object.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
        cs.bullet_object = cs.object.get();
    }
}

void BodyBuilder::Build(Rigidbody& b, const std::vector<Collider*>& colliders, Vector3 gravity) {
    BodyState& s = b.PhysicsState();
    Vector3 pos;
    Quaternion rot;
    StartPose(b, pos, rot);
    Vector3 lin = s.velocity;
    Vector3 ang = s.angular_velocity;
    if (s.body) {
        lin = ToGlm(s.body->getLinearVelocity());
        ang = ToGlm(s.body->getAngularVelocity());
    }
    TearDown(b);

    const float mass = UsableMass(b);
    const bool kinematic = b.isKinematic;
    const Vector3 body_scale = AbsScale(b.transform()->LossyScale());
    const std::vector<Part> parts = MakeParts(b, colliders, pos, rot);
    const Vector3 com = CenterOfMass(b, parts, body_scale);
    s.com_offset = com;
    const btVector3 inertia = MakeCompound(b, parts, com, mass);

    // One centred, unturned shape needs no compound around it.
    btCollisionShape* shape = s.compound.get();
    if (parts.empty())
        shape = &empty_shape_;
    else if (parts.size() == 1 && Near(parts[0].origin, com) &&
             Near(parts[0].rotation, math::Identity()))
        shape = parts[0].collider->PhysicsState().shape.get();
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : inertia);
    info.m_friction = kFriction;
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    s.body = std::make_unique<btRigidBody>(info);
    btRigidBody* rb = s.body.get();
    int flags = rb->getCollisionFlags();
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (parts.empty())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb->setCollisionFlags(flags);
    if (!b.useGravity)
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setSleepingThresholds(kSleepSpeed, kSleepSpeed);
    const btTransform pose = MakeTransform(pos + rot * com, rot);
    rb->setWorldTransform(pose);
    rb->setInterpolationWorldTransform(pose);
    if (!kinematic) {
        rb->setLinearVelocity(ToBt(lin));
        rb->setAngularVelocity(ToBt(ang));
    }
    s.owner = {&b, nullptr};
    rb->setUserPointer(&s.owner);
    world_.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rb->setGravity(b.useGravity && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    rb->updateInertiaTensor();
    for (Collider* c : s.children)
        c->PhysicsState().bullet_object = rb;
    AddRidingTriggers(b);

    s.built = {b.mass, kinematic, b.useGravity, s.com, s.com_set, body_scale};
    s.dirty = false;
    if (!s.has_pose) {
        s.previous_position = s.current_position = pos;
        s.previous_rotation = s.current_rotation = rot;
        s.has_pose = true;
    }
    s.seen_version = b.transform()->version();
}

}  // namespace engine::physics_detail
