#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/prefetch.h"
#include "platform/physics/body_builder.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/contact_tracker.h"
#include "platform/physics/filtering_world.h"
#include "platform/physics/physics_queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/physics/wheel_solver.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace engine {

using namespace physics_detail;

namespace {

// Rays and sweeps longer than this are cut.
constexpr float kMaxQueryDistance = 100000.0f;

bool Near(Vector3 a, Vector3 b) {
    return glm::length(a - b) < 1e-5f;
}
bool Near(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value. The limit lets through differences
    // well below a tenth of a degree.
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-7f;
}

// Whether the step moves the body, so that its pose goes back to the transform.
bool Owned(const BodyState& s) {
    // `awake` was taken before the step, so a body that fell asleep during it still gets its last
    // pose written. `moved` marks a kinematic body that a requested move has displaced in this
    // step.
    return (!s.built.kinematic && (s.awake || s.body->isActive())) || s.moved;
}

// Puts a component on its world's list once, its state pointing at the world, and has the
// structure resolved before the next step; false where it is there already.
template <class T>
bool Enlist(std::vector<T*>& list, T* item, PhysicsWorld* world, bool& structure_dirty) {
    if (std::find(list.begin(), list.end(), item) != list.end())
        return false;
    item->PhysicsState().world = world;
    list.push_back(item);
    structure_dirty = true;
    return true;
}

// Enlist for a body or a collider, whose pose is read from its transform at the next build.
template <class T>
bool EnlistPosed(std::vector<T*>& list, T* item, PhysicsWorld* world, bool& structure_dirty) {
    if (!Enlist(list, item, world, structure_dirty))
        return false;
    auto& s = item->PhysicsState();
    s.transform = item->transform();
    s.dirty = true;
    return true;
}

// Takes a component off its world's list; false where it was not on it. The caller clears the
// state's world once the component is torn down.
template <class T>
bool Delist(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

}  // namespace

// Holds the Bullet objects. Members are built in the order declared and destroyed in reverse, and
// the later ones point to the earlier: the world must come after the configuration, dispatcher,
// broad phase and solver, and the builder after the world.
struct PhysicsWorld::Impl {
    explicit Impl(const ProjectSettings& project)
        : dispatcher(&config, project),
          filter(project),
          world(&dispatcher, &broadphase, &solver, &config, project),
          builder(world) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }
    btDefaultCollisionConfiguration config;
    FilteringDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    BroadphaseFilter filter;
    btSequentialImpulseConstraintSolver solver;
    FilteringWorld world;
    BodyBuilder builder;
    WheelSolver wheels;
    ContactTracker contacts;
};

// ---- the world ----

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), impl_(std::make_unique<Impl>(engine.project())) {
    impl_->world.setGravity(ToBt(gravity_));
    // Bullet then refreshes the bounding boxes of active objects only, so code that moves a
    // sleeping body must also activate it.
    impl_->world.setForceUpdateAllAabbs(false);
    impl_->world.getSolverInfo().m_numIterations = 10;
    // The callbacks capture `this`, so the engine may run them only while this world exists.
    engine.before_fixed_steps.push_back([this] { BeforeFixedSteps(); });
    engine.physics_step.push_back([this](float dt) { Step(dt); });
    engine.after_fixed_steps.push_back([this] { AfterFixedSteps(); });
}

PhysicsWorld::~PhysicsWorld() {
    // Components still registered (an engine torn down without destroying them) let go.
    for (Rigidbody* b : bodies_) {
        impl_->builder.TearDown(*b);
        b->PhysicsState().world = nullptr;
    }
    for (Collider* c : colliders_) {
        impl_->builder.TearDown(*c);
        c->PhysicsState().world = nullptr;
        c->PhysicsState().body = nullptr;
    }
    for (WheelCollider* w : wheels_) {
        w->PhysicsState().world = nullptr;
        w->PhysicsState().body = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    if (!IsFinite(g)) {
        Log::Warning("Physics: gravity must be finite; kept " + std::to_string(gravity_.y));
        return;
    }
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    for (Rigidbody* b : bodies_) {
        BodyState& s = b->PhysicsState();
        if (s.body && s.built.gravity && !s.built.kinematic) {
            s.body->setGravity(ToBt(g));
            s.body->activate(true);
        }
    }
}

float PhysicsWorld::InterpolationFraction() const {
    const TimeState& t = engine_.time();
    if (!(t.fixed_delta_time > 0))
        return 1;
    const double f = (t.time - t.fixed_time) / static_cast<double>(t.fixed_delta_time);
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

// ---- registration ----

void PhysicsWorld::AddBody(Rigidbody* body) {
    if (EnlistPosed(bodies_, body, this, structure_dirty_))
        body->PhysicsState().has_pose = false;
}

void PhysicsWorld::RemoveBody(Rigidbody* body) {
    if (!Delist(bodies_, body))
        return;
    std::erase(wheeled_, body);
    impl_->builder.TearDown(*body);
    for (Collider* c : colliders_) {
        ColliderState& cs = c->PhysicsState();
        if (cs.body == body) {
            cs.body = nullptr;
            cs.child_index = -1;
            cs.shape.reset();
            cs.dirty = true;
        }
    }
    for (WheelCollider* w : wheels_)
        if (w->PhysicsState().body == body)
            w->PhysicsState().body = nullptr;
    BodyState& s = body->PhysicsState();
    s.children.clear();
    s.triggers.clear();
    s.attached.clear();
    s.wheels.clear();
    s.world = nullptr;
    structure_dirty_ = true;
}

void PhysicsWorld::AddCollider(Collider* collider) {
    if (EnlistPosed(colliders_, collider, this, structure_dirty_))
        collider->PhysicsState().body = nullptr;
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
    if (!Delist(colliders_, collider))
        return;
    impl_->contacts.DropPairsOf(collider, true);
    ColliderState& s = collider->PhysicsState();
    Rigidbody* body = s.body;
    s.body = nullptr;
    if (body && body->PhysicsState().world == this)
        BuildBody(*body);  // the compound must stop using the shape before it goes
    impl_->builder.TearDown(*collider);
    s.world = nullptr;
}

void PhysicsWorld::AddWheel(WheelCollider* wheel) {
    if (Enlist(wheels_, wheel, this, structure_dirty_))
        wheel->PhysicsState().body = nullptr;
}

void PhysicsWorld::RemoveWheel(WheelCollider* wheel) {
    if (!Delist(wheels_, wheel))
        return;
    WheelState& s = wheel->PhysicsState();
    if (s.body) {
        auto& list = s.body->PhysicsState().wheels;
        list.erase(std::remove(list.begin(), list.end(), wheel), list.end());
    }
    s.body = nullptr;
    s.grounded = false;
    s.world = nullptr;
}

Rigidbody* PhysicsWorld::FindBodyFor(const Transform* from) const {
    Rigidbody* found = nullptr;
    for (const Transform* t = from; t && !found; t = t->parent())
        t->gameObject()->ForEachComponent<Rigidbody>([&](Rigidbody* b) {
            if (b->PhysicsState().world == this)
                found = b;
            return found != nullptr;
        });
    return found;
}

// ---- keeping Bullet in step with the components ----

void PhysicsWorld::MarkForBuild(bool& dirty) {
    dirty = true;
    builds_pending_ = true;
}

void PhysicsWorld::Sync() {
    // Must come first, as the check sets the flags that ResolveStructure works through.
    CheckCodeWrites(true);
    ResolveStructure();
}

void PhysicsWorld::AttachColliders() {
    for (Collider* c : colliders_) {
        ColliderState& cs = c->PhysicsState();
        Rigidbody* b = FindBodyFor(c->transform());
        if (b == cs.body)
            continue;
        if (cs.body)
            cs.body->PhysicsState().dirty = true;
        if (b)
            b->PhysicsState().dirty = true;
        impl_->builder.TearDown(*c);
        cs.body = b;
        cs.dirty = true;
    }
}

void PhysicsWorld::AttachWheels() {
    wheeled_.clear();
    for (WheelCollider* w : wheels_) {
        WheelState& ws = w->PhysicsState();
        ws.body = FindBodyFor(w->transform());
        if (!ws.body)
            continue;
        ws.body->PhysicsState().wheels.push_back(w);
    }
    for (Rigidbody* b : bodies_)
        if (!b->PhysicsState().wheels.empty())
            wheeled_.push_back(b);
}

void PhysicsWorld::ResolveStructure() {
    if (structure_dirty_) {
        structure_dirty_ = false;
        builds_pending_ = true;
        AttachColliders();
        for (Rigidbody* b : bodies_) {
            BodyState& s = b->PhysicsState();
            s.wheels.clear();
            s.depth = 0;
            for (Transform* t = b->transform()->parent(); t; t = t->parent())
                ++s.depth;
        }
        // Parents before children, so that a child's transform is written after its parent's.
        std::stable_sort(bodies_.begin(), bodies_.end(),
                         [](const Rigidbody* x, const Rigidbody* y) {
                             return x->PhysicsState().depth < y->PhysicsState().depth;
                         });
        AttachWheels();
        for (Rigidbody* b : bodies_)
            SetActivation(*b);
    }
    if (!builds_pending_)
        return;
    builds_pending_ = false;
    for (Rigidbody* b : bodies_)
        if (b->PhysicsState().dirty)
            BuildBody(*b);
    for (Collider* c : colliders_)
        if (!c->PhysicsState().body && c->PhysicsState().dirty)
            BuildStaticCollider(*c);
}

void PhysicsWorld::CheckColliderMoved(Collider& c) {
    ColliderState& cs = c.PhysicsState();
    Transform* t = cs.transform;
    if (t->version() == cs.seen_version)
        return;
    cs.seen_version = t->version();
    Rigidbody* b = FindBodyFor(t);
    if (b != cs.body) {
        structure_dirty_ = true;
        return;
    }
    if (!b) {
        MarkForBuild(cs.dirty);
        return;
    }
    const Quaternion body_rot = b->transform()->rotation();
    const Vector3 lp = glm::inverse(body_rot) * (t->position() - b->transform()->position());
    const Quaternion lr = math::Normalize(glm::inverse(body_rot) * t->rotation());
    if (!Near(lp, cs.local_position) || !Near(lr, cs.local_rotation) ||
        !Near(AbsScale(t->LossyScale()), cs.baked_scale))
        MarkForBuild(b->PhysicsState().dirty);
}

void PhysicsWorld::CheckBodyFields(Rigidbody& b) {
    BodyState& s = b.PhysicsState();
    const auto& built = s.built;
    if (built.mass != b.mass || built.kinematic != b.isKinematic || built.gravity != b.useGravity ||
        built.com_set != s.com_set || (s.com_set && !Near(built.com, s.com)))
        MarkForBuild(s.dirty);
}

void PhysicsWorld::CheckBodyMoved(Rigidbody& b) {
    BodyState& s = b.PhysicsState();
    Transform* t = s.transform;
    if (!s.body || t->version() == s.seen_version)
        return;
    if (!Near(AbsScale(t->LossyScale()), s.built.scale))
        MarkForBuild(s.dirty);
    PlaceBody(b, t->position(), t->rotation(), true);
}

void PhysicsWorld::CheckCodeWrites(bool fields) {
    // Transforms are compared only when something other than this world wrote one.
    const bool moved = Transform::ChangeCount() != seen_changes_;
    if (!moved && !fields)
        return;
    // The colliders and their transforms lie scattered: the ones further on are asked for ahead.
    constexpr size_t kCollider = 8, kTransform = 4;
    const size_t count = colliders_.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kCollider < count)
            PrefetchBytes<sizeof(Collider) + 64>(colliders_[i + kCollider]);
        if (moved && i + kTransform < count)
            PrefetchBytes<sizeof(Transform)>(colliders_[i + kTransform]->PhysicsState().transform);
        Collider* c = colliders_[i];
        if (moved)
            CheckColliderMoved(*c);
        ColliderState& cs = c->PhysicsState();
        if (fields && c->Key() != cs.built_key)
            MarkForBuild(cs.body ? cs.body->PhysicsState().dirty : cs.dirty);
    }
    for (Rigidbody* b : bodies_) {
        if (fields)
            CheckBodyFields(*b);
        if (moved)
            CheckBodyMoved(*b);
    }
    seen_changes_ = Transform::ChangeCount();
}

void PhysicsWorld::BuildStaticCollider(Collider& c) {
    impl_->contacts.WakePartners(&c);
    if (impl_->builder.BuildStatic(c))
        aabbs_dirty_ = true;
}

void PhysicsWorld::BuildBody(Rigidbody& b) {
    impl_->builder.Build(b, colliders_, gravity_);
    // A rebuild can replace the Bullet body, so its sleep setting and the triggers that ride on it
    // are set again.
    SetActivation(b);
    PlaceRidingTriggers(b);
    aabbs_dirty_ = true;
}

void PhysicsWorld::SetActivation(Rigidbody& b) {
    BodyState& s = b.PhysicsState();
    if (!s.body)
        return;
    const bool may_sleep = !b.isKinematic && s.wheels.empty();
    const int wanted = may_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION;
    if (s.body->getActivationState() != wanted)
        s.body->forceActivationState(wanted);
    s.body->activate(true);
}

void PhysicsWorld::PlaceRidingTriggers(Rigidbody& b) {
    BodyState& s = b.PhysicsState();
    if (s.triggers.empty() || !s.body)
        return;
    Vector3 pos;
    Quaternion rot;
    BodyPose(b, pos, rot);
    for (Collider* c : s.triggers) {
        ColliderState& cs = c->PhysicsState();
        if (!cs.object)
            continue;
        const Quaternion r = rot * cs.local_rotation;
        cs.object->setWorldTransform(
            MakeTransform(pos + rot * cs.local_position + r * cs.shape_offset, r));
    }
}

void PhysicsWorld::PlaceBody(Rigidbody& b, Vector3 position, Quaternion rotation, bool teleport) {
    BodyState& s = b.PhysicsState();
    if (!s.body)
        return;
    if (!IsFinite(position) || !IsFinite(rotation)) {
        Log::Error("Physics: " + b.Label() + " was moved to a non-finite pose; ignored");
        s.seen_version = b.transform()->version();
        return;
    }
    rotation = math::Normalize(rotation);
    const btTransform pose = MakeTransform(position + rotation * s.com_offset, rotation);
    s.body->setWorldTransform(pose);
    s.body->activate(true);
    if (teleport) {
        s.body->setInterpolationWorldTransform(pose);
        s.previous_position = s.current_position = position;
        s.previous_rotation = s.current_rotation = rotation;
        s.has_pose = true;
    }
    s.seen_version = b.transform()->version();
    PlaceRidingTriggers(b);
    RecordVersions(b);
    aabbs_dirty_ = true;
}

void PhysicsWorld::WriteBodyPose(Rigidbody& b, Vector3 position, Quaternion rotation) {
    // The world's own writes move whole bodies and are followed up here: they leave the
    // record of seen changes as it is unless another write came first.
    const bool in_step = Transform::ChangeCount() == seen_changes_;
    Transform* t = b.PhysicsState().transform;
    t->SetPositionAndRotation(position, rotation);
    b.PhysicsState().seen_version = t->version();
    if (in_step)
        seen_changes_ = Transform::ChangeCount();
}

void PhysicsWorld::RecordVersions(Rigidbody& b) {
    for (Collider* c : b.PhysicsState().attached)
        c->PhysicsState().seen_version = c->PhysicsState().transform->version();
}

// ---- stepping ----

void PhysicsWorld::BeforeFixedSteps() {
    // Interpolated bodies go back to their physics pose unless code moved them.
    for (Rigidbody* b : bodies_) {
        BodyState& s = b->PhysicsState();
        if (b->interpolation != RigidbodyInterpolation::Interpolate || !s.body || !s.has_pose ||
            s.transform->version() != s.seen_version)
            continue;
        if (s.built.kinematic && !s.moved)
            continue;
        WriteBodyPose(*b, s.current_position, s.current_rotation);
        RecordVersions(*b);
    }
    // Moves by code act before the fixed updates; field changes are read by the step's Sync.
    CheckCodeWrites(false);
    ResolveStructure();
}

void PhysicsWorld::ApplyPending(Rigidbody& b, float dt) {
    BodyState& s = b.PhysicsState();
    btRigidBody* rb = s.body.get();
    s.moved = false;
    if (!rb)
        return;
    if (!s.built.kinematic && !s.move_position && !s.move_rotation && !s.HasPendingForces() &&
        !rb->isActive()) {
        // Asleep: its poses and velocity are as the first step asleep left them.
        if (s.awake) {
            s.previous_position = s.current_position;
            s.previous_rotation = s.current_rotation;
            s.pre_step_velocity = Vector3(0);
            s.awake = false;
        }
        return;
    }
    s.previous_position = s.current_position;
    s.previous_rotation = s.current_rotation;
    if (s.move_position || s.move_rotation) {
        Vector3 pos;
        Quaternion rot;
        BodyPose(b, pos, rot);
        const Vector3 target_pos = s.move_position.value_or(pos);
        const Quaternion target_rot = math::Normalize(s.move_rotation.value_or(rot));
        s.move_position.reset();
        s.move_rotation.reset();
        if (s.built.kinematic) {
            const btTransform pose =
                MakeTransform(target_pos + target_rot * s.com_offset, target_rot);
            const Vector3 before = ToGlm(rb->getCenterOfMassPosition());
            rb->setWorldTransform(pose);
            s.pre_step_velocity = dt > 0 ? (ToGlm(pose.getOrigin()) - before) / dt : Vector3(0);
            s.moved = true;
        } else {
            PlaceBody(b, target_pos, target_rot, true);
        }
    } else if (s.built.kinematic) {
        s.pre_step_velocity = Vector3(0);
    }
    if (s.built.kinematic) {
        s.ClearPendingForces();
        return;
    }
    if (s.HasPendingForces())
        rb->activate(true);
    s.awake = rb->isActive();
    if (!s.awake) {
        s.pre_step_velocity = Vector3(0);
        return;
    }
    btVector3 v = rb->getLinearVelocity() + ToBt(s.delta_v);
    btVector3 w = rb->getAngularVelocity() + ToBt(s.delta_w + s.angular_accel * dt) +
                  rb->getInvInertiaTensorWorld() * ToBt(s.angular_impulse);
    const float drag = std::isfinite(b.drag) ? b.drag : 0.0f;
    const float angular_drag = std::isfinite(b.angularDrag) ? b.angularDrag : 0.0f;
    v *= math::Clamp01(1.0f - drag * dt);
    w *= math::Clamp01(1.0f - angular_drag * dt);
    rb->setLinearVelocity(v);
    rb->setAngularVelocity(w);
    rb->applyCentralForce(ToBt(s.force));
    rb->applyTorque(ToBt(s.torque));
    s.ClearPendingForces();
    s.pre_step_velocity = ToGlm(v);
}

void PhysicsWorld::UpdateAabbsIfNeeded() {
    // Rays and overlaps find their candidates through these boxes, so stale ones would miss a body
    // that was just placed. The flag lets several queries in a row share one update.
    if (!aabbs_dirty_)
        return;
    impl_->world.updateAabbs();
    aabbs_dirty_ = false;
}

void PhysicsWorld::WritePosesBack() {
    // Parents before children.
    for (Rigidbody* b : bodies_) {
        BodyState& s = b->PhysicsState();
        if (!s.body)
            continue;
        if (Owned(s)) {
            Vector3 pos;
            Quaternion rot;
            BodyPose(*b, pos, rot);
            s.current_position = pos;
            s.current_rotation = rot;
            if (s.transform->version() == s.seen_version || !s.built.kinematic)
                WriteBodyPose(*b, pos, rot);
            RecordVersions(*b);
        } else if (s.transform->version() != s.seen_version) {
            // Below a body that has just moved (mounted cargo): rides along in this step.
            PlaceBody(*b, s.transform->position(), s.transform->rotation(), true);
        }
        PlaceRidingTriggers(*b);
    }
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0))
        return;
    Sync();
    for (Rigidbody* b : bodies_)
        ApplyPending(*b, dt);
    UpdateAabbsIfNeeded();
    for (Rigidbody* b : wheeled_)
        impl_->wheels.Step(*b, dt, impl_->world, engine_.project());
    impl_->world.stepSimulation(dt, 0, dt);
    ++step_count_;
    aabbs_dirty_ = true;
    WritePosesBack();
    impl_->contacts.Collect(impl_->world.UpdatedManifolds());
    impl_->contacts.Dispatch();
}

void PhysicsWorld::AfterFixedSteps() {
    const float alpha = InterpolationFraction();
    for (Rigidbody* b : bodies_) {
        BodyState& s = b->PhysicsState();
        if (b->interpolation != RigidbodyInterpolation::Interpolate || !s.body || !s.has_pose ||
            s.transform->version() != s.seen_version)
            continue;
        if (s.built.kinematic && !s.moved)
            continue;
        const Vector3 p = math::LerpUnclamped(s.previous_position, s.current_position, alpha);
        const Quaternion q = math::Slerp(s.previous_rotation, s.current_rotation, alpha);
        WriteBodyPose(*b, p, q);
        RecordVersions(*b);
    }
}

// ---- queries ----

bool PhysicsWorld::HitTriggers(QueryTriggerInteraction triggers) const {
    // Ignore matches neither case and gives false whatever the global setting is.
    return triggers == QueryTriggerInteraction::Collide ||
           (triggers == QueryTriggerInteraction::UseGlobal && queries_hit_triggers_);
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance,
                           int layer_mask, QueryTriggerInteraction triggers) {
    const Vector3 dir = math::Normalize(direction);
    // A normalized direction has length 1, so 0.5 tells it from a zero vector; the negated
    // comparison also rejects a NaN distance.
    if (!IsFinite(origin) || glm::length(dir) < 0.5f || !(max_distance > 0))
        return false;
    Sync();
    UpdateAabbsIfNeeded();
    // The default distance is infinite; times a zero component of the direction it would give NaN,
    // so the end point needs a finite length.
    const float length = std::min(max_distance, kMaxQueryDistance);
    QueryFilter filter;
    filter.project = &engine_.project();
    filter.layer_mask = layer_mask;
    filter.hit_triggers = HitTriggers(triggers);
    return RayTest(impl_->world, filter, origin, origin + dir * length, length, hit);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layer_mask,
                                                   QueryTriggerInteraction triggers) {
    if (!IsFinite(center) || !std::isfinite(radius) || radius < 0)
        return {};
    Sync();
    UpdateAabbsIfNeeded();
    QueryFilter filter;
    filter.project = &engine_.project();
    filter.layer_mask = layer_mask;
    filter.hit_triggers = HitTriggers(triggers);
    return OverlapTest(impl_->world, filter, center, radius);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                              float max_distance, int layer_mask,
                              QueryTriggerInteraction triggers) {
    // A sphere without a usable radius is cast as a plain ray.
    if (!std::isfinite(radius) || radius <= 0)
        return Raycast(origin, direction, hit, max_distance, layer_mask, triggers);
    const Vector3 dir = math::Normalize(direction);
    if (!IsFinite(origin) || glm::length(dir) < 0.5f || !(max_distance > 0))
        return false;
    // Uses the same mask and trigger setting as the sweep, so it finds what the sweep could hit at
    // its start. It also syncs and updates the boxes, which is why neither is called again here.
    const std::vector<Collider*> inside = OverlapSphere(origin, radius, layer_mask, triggers);
    const float length = std::min(max_distance, kMaxQueryDistance);
    QueryFilter filter;
    filter.project = &engine_.project();
    filter.layer_mask = layer_mask;
    filter.hit_triggers = HitTriggers(triggers);
    return SphereSweepTest(impl_->world, filter, origin, radius, dir, length, inside, hit);
}

}  // namespace engine
