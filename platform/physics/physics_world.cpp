#include "platform/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {

using namespace physics_detail;

namespace {

// Contact points closer than this count as touching.
constexpr float kTouchDistance = 0.01f;
constexpr float kFriction = 0.6f;
// Rays and sweeps longer than this are cut.
constexpr float kMaxQueryDistance = 100000.0f;
constexpr float kMinScale = 1e-4f;
constexpr float kMinMass = 1e-7f;
// Linear (m/s) and angular (rad/s) speeds below which a body may fall asleep.
constexpr float kSleepSpeed = 0.05f;

const PhysicsOwner* OwnerOf(const btCollisionObject* o) {
    return o ? static_cast<const PhysicsOwner*>(o->getUserPointer()) : nullptr;
}

Vector3 AbsScale(Vector3 s) {
    return {std::max(std::fabs(s.x), kMinScale), std::max(std::fabs(s.y), kMinScale),
            std::max(std::fabs(s.z), kMinScale)};
}

bool Near(Vector3 a, Vector3 b) {
    return glm::length(a - b) < 1e-5f;
}
bool Near(Quaternion a, Quaternion b) {
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-7f;
}

int LayerOf(const Collider* c) {
    return c->gameObject() ? c->gameObject()->layer() : 0;
}

bool InMask(int layer_mask, int layer) {
    return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(layer_mask) >> layer) & 1u);
}

// ---- Bullet plumbing ----

// Flags of an object as built: dynamic body, trigger.
bool OwnerDynamic(const btCollisionObject* o) {
    return !o->isStaticOrKinematicObject();
}
bool OwnerTrigger(const btCollisionObject* o) {
    return !o->hasContactResponse();
}

// No pair inside one body, none between two static objects or with a body that has no shape,
// and contact pairs need a dynamic body. Layers of single colliders are checked here; those of
// compound children point by point after the narrow phase.
bool PairAllowed(const btCollisionObject* oa, const btCollisionObject* ob,
                 const PhysicsWorld& world, bool check_layers) {
    const PhysicsOwner* a = OwnerOf(oa);
    const PhysicsOwner* b = OwnerOf(ob);
    if (!a || !b)
        return false;
    if ((a->body && a->body == b->body) || (!a->body && !b->body))
        return false;
    if (oa->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
        ob->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
        return false;
    const bool trigger = OwnerTrigger(oa) || OwnerTrigger(ob);
    if (!trigger) {
        // A body's own riding triggers are excluded above; contacts need a dynamic side.
        const bool dyn_a = a->body && !a->collider && OwnerDynamic(oa);
        const bool dyn_b = b->body && !b->collider && OwnerDynamic(ob);
        if (!dyn_a && !dyn_b)
            return false;
    }
    if (check_layers && a->collider && b->collider)
        return world.LayersCollide(LayerOf(a->collider), LayerOf(b->collider));
    return true;
}

class BroadphaseFilter : public btOverlapFilterCallback {
  public:
    explicit BroadphaseFilter(const PhysicsWorld& world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return PairAllowed(a, b, world_, false);
    }

  private:
    const PhysicsWorld& world_;
};

// Layers are read each step, so a change of layer or of the matrix acts at once.
class FilteringDispatcher : public btCollisionDispatcher {
  public:
    FilteringDispatcher(btCollisionConfiguration* config, const PhysicsWorld& world)
        : btCollisionDispatcher(config), world_(world) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        // Two resting sides keep their contacts as they were.
        if (!a->isActive() && !b->isActive())
            return false;
        return PairAllowed(a, b, world_, true);
    }

  private:
    const PhysicsWorld& world_;
};

// Drops the contact points between compound children whose layers don't collide.
class FilteringWorld : public btDiscreteDynamicsWorld {
  public:
    FilteringWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                   btCollisionConfiguration* c, const PhysicsWorld& world)
        : btDiscreteDynamicsWorld(d, b, s, c), world_(world) {}

    void performDiscreteCollisionDetection() override {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        btDispatcher* d = getDispatcher();
        for (int i = 0; i < d->getNumManifolds(); ++i) {
            btPersistentManifold* m = d->getManifoldByIndexInternal(i);
            const PhysicsOwner* a = OwnerOf(m->getBody0());
            const PhysicsOwner* b = OwnerOf(m->getBody1());
            if (!a || !b || (a->collider && b->collider))
                continue;
            for (int p = m->getNumContacts() - 1; p >= 0; --p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                const Collider* ca = world_.ColliderOf(m->getBody0(), pt.m_index0);
                const Collider* cb = world_.ColliderOf(m->getBody1(), pt.m_index1);
                if (ca && cb && !world_.LayersCollide(LayerOf(ca), LayerOf(cb)))
                    m->removeContactPoint(p);
            }
        }
    }

  private:
    const PhysicsWorld& world_;
};

// Which colliders a query may report.
struct QueryFilter {
    const PhysicsWorld* world = nullptr;
    const Rigidbody* exclude_body = nullptr;
    int layer_mask = -1;
    int collide_with_layer = -1;  // wheels: the layer matrix against this layer
    bool hit_triggers = false;

    bool ObjectMayHit(const btCollisionObject* o) const {
        const PhysicsOwner* owner = OwnerOf(o);
        if (!owner)
            return false;
        if (exclude_body && owner->body == exclude_body)
            return false;
        if (!hit_triggers && OwnerTrigger(o))
            return false;
        return true;
    }
    bool Accepts(const Collider* c) const {
        if (!c)
            return false;
        const int layer = LayerOf(c);
        if (!InMask(layer_mask, layer))
            return false;
        if (collide_with_layer >= 0 && !world->LayersCollide(collide_with_layer, layer))
            return false;
        return true;
    }
};

// Where the ray from `from` to `to` (both in the box's frame) first enters the box, as a
// fraction of its length, with the face normal in that frame; false when it misses or starts
// inside.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half,
                  btScalar* fraction, btVector3* normal) {
    const btVector3 d = to - from;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (from[i] < -half[i] || from[i] > half[i])
                return false;
            continue;
        }
        btScalar t0 = (-half[i] - from[i]) / d[i];
        btScalar t1 = (half[i] - from[i]) / d[i];
        btScalar face = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            face = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = face;
        }
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    if (axis < 0)
        return false;
    *fraction = enter;
    *normal = btVector3(0, 0, 0);
    (*normal)[axis] = sign;
    return true;
}

// Closest ray hit. Boxes, alone or as parts of a compound body, are tested exactly here: both of
// Bullet's convex ray casts miss or misplace hits on very large or thin boxes (a 2 km ground
// slab gave hits 0.3 m off or none). Other shapes go through Bullet's test.
class RayQuery : public btCollisionWorld::ClosestRayResultCallback {
  public:
    RayQuery(const btVector3& from, const btVector3& to, const QueryFilter& filter)
        : ClosestRayResultCallback(from, to), filter_(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!filter_.ObjectMayHit(object))
            return false;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const_cast<RayQuery*>(this)->TestBox(object, static_cast<const btBoxShape*>(shape),
                                                 object->getWorldTransform(), -1);
            return false;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            bool all_boxes = true;
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE)
                    all_boxes = false;
            if (all_boxes) {
                for (int i = 0; i < compound->getNumChildShapes(); ++i)
                    const_cast<RayQuery*>(this)->TestBox(
                        object, static_cast<const btBoxShape*>(compound->getChildShape(i)),
                        object->getWorldTransform() * compound->getChildTransform(i), i);
                return false;
            }
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = filter_.world->ColliderOf(r.m_collisionObject, index);
        if (!filter_.Accepts(c))
            return m_closestHitFraction;
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
    Collider* collider = nullptr;

  private:
    void TestBox(const btCollisionObject* object, const btBoxShape* box, const btTransform& frame,
                 int child) {
        const btTransform inverse = frame.inverse();
        btScalar fraction = 1;
        btVector3 normal;
        if (!RayEntersBox(inverse * m_rayFromWorld, inverse * m_rayToWorld,
                          box->getHalfExtentsWithMargin(), &fraction, &normal) ||
            fraction >= m_closestHitFraction)
            return;
        Collider* c = filter_.world->ColliderOf(object, child);
        if (!filter_.Accepts(c))
            return;
        collider = c;
        m_closestHitFraction = fraction;
        m_collisionObject = object;
        m_hitNormalWorld = frame.getBasis() * normal;
        m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, fraction);
    }

    QueryFilter filter_;
};

// Every collider touching a probe object, each once.
class OverlapQuery : public btCollisionWorld::ContactResultCallback {
  public:
    explicit OverlapQuery(const QueryFilter& filter) : filter_(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter_.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                             int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        if (cp.getDistance() > 0)
            return 0;
        const bool first_is_probe = w0->getCollisionObject() == probe;
        const btCollisionObject* other =
            first_is_probe ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = filter_.world->ColliderOf(other, first_is_probe ? index1 : index0);
        if (filter_.Accepts(c) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> found;

  private:
    QueryFilter filter_;
};

class SweepQuery : public btCollisionWorld::ClosestConvexResultCallback {
  public:
    SweepQuery(const btVector3& from, const btVector3& to, const QueryFilter& filter,
               const std::vector<Collider*>& skip)
        : ClosestConvexResultCallback(from, to), filter_(filter), skip_(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter_.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normal_in_world) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = filter_.world->ColliderOf(r.m_hitCollisionObject, index);
        if (!filter_.Accepts(c) || std::find(skip_.begin(), skip_.end(), c) != skip_.end())
            return m_closestHitFraction;
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
    Collider* collider = nullptr;

  private:
    QueryFilter filter_;
    const std::vector<Collider*>& skip_;
};

void Deliver(GameObject* go, const char* what, const std::function<bool()>& still_valid,
             const std::function<void(Component*)>& call) {
    if (!go || go->destroying())
        return;
    World& world = go->world();
    for (Component* c : go->components()) {
        if (!still_valid())
            return;
        if (!c->IsBehaviour() || !world.EnsureStarted(c))
            continue;
        World::Guard(c, what, [&] { call(c); });
    }
}

}  // namespace

namespace {

struct RawPoint {
    uint64_t id_a;
    uint64_t id_b;
    Collider* a;
    Collider* b;
    bool trigger;
    ContactPoint point;
    float impulse;
};

}  // namespace

struct PhysicsWorld::PairState {
    uint64_t id_a = 0;
    uint64_t id_b = 0;
    Collider* a = nullptr;
    Collider* b = nullptr;
    Ref<Collider> ref_a;
    Ref<Collider> ref_b;
    bool trigger = false;
    Vector3 impulse{0, 0, 0};  // on a
    Vector3 velocity_a{0, 0, 0};
    Vector3 velocity_b{0, 0, 0};
    std::vector<ContactPoint> contacts;  // normals towards a
};

namespace {

struct WheelContact {
    WheelCollider* wheel;
    btRigidBody* ground = nullptr;  // a dynamic body under the wheel
    Vector3 point;
    Vector3 normal;
    Vector3 up;  // suspension direction
    Vector3 forward;
    Vector3 side;
    Vector3 r;  // application point from the centre of mass
    Vector3 ground_velocity{0, 0, 0};
    float load;
    float k_forward;  // inverse effective masses
    float k_side;
    float inv_wheel_inertia;
    float wheel_radius;
    float limit_forward;  // impulse limits
    float limit_side;
    float limit_total;
    float limit_brake;
    float brake;             // brake torque, N m
    float motor_free_omega;  // spin after the motor alone
    float omega;
    float lambda_forward;
    float lambda_side;
    float lambda_brake;
};

constexpr float kSlipEpsilon = 0.1f;        // m/s in the slip-ratio denominator
constexpr float kSideSlipReference = 0.5f;  // m/s floor of the slip-angle denominator
constexpr float kStaticGripBelow = 0.3f;    // m/s: full static grip below this speed
constexpr float kStaticGripFadeTo = 1.5f;   // m/s: none above this
constexpr int kWheelIterations = 10;
// Rolling resistance as a share of the load, acting like a light brake.
constexpr float kRollingResistance = 0.01f;

float FiniteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

Vector3 Cross(Vector3 a, Vector3 b) {
    return glm::cross(a, b);
}

}  // namespace

struct PhysicsWorld::Impl {
    explicit Impl(const PhysicsWorld& w)
        : dispatcher(&config, w), filter(w), world(&dispatcher, &broadphase, &solver, &config, w) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }
    btDefaultCollisionConfiguration config;
    FilteringDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    BroadphaseFilter filter;
    btSequentialImpulseConstraintSolver solver;
    FilteringWorld world;
    btEmptyShape empty_shape;
    // Touching collider pairs of the last step and of this one, sorted by instance ids.
    std::vector<PairState> pairs;
    std::vector<PairState> next;
    std::vector<PairState> pending_exits;
    std::vector<RawPoint> raw;
    std::vector<Collider*> deferred_drops;
    bool dispatching = false;
    Collision scratch;
    std::vector<WheelContact> wheel_contacts;
};

// ---- the world ----

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {
    impl_->world.setGravity(ToBt(gravity_));
    impl_->world.setForceUpdateAllAabbs(false);
    impl_->world.getSolverInfo().m_numIterations = 10;
    engine.before_fixed_steps.push_back([this] { BeforeFixedSteps(); });
    engine.physics_step.push_back([this](float dt) { Step(dt); });
    engine.after_fixed_steps.push_back([this] { AfterFixedSteps(); });
}

PhysicsWorld::~PhysicsWorld() {
    // Components still registered (an engine torn down without destroying them) let go.
    for (Rigidbody* b : bodies_) {
        TearDownBody(*b);
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        TearDownCollider(*c);
        c->world_ = nullptr;
        c->body_ = nullptr;
    }
    for (WheelCollider* w : wheels_) {
        w->world_ = nullptr;
        w->body_ = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<PhysicsWorld>() : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    return impl_->world;
}

void PhysicsWorld::setGravity(Vector3 g) {
    if (!IsFinite(g)) {
        Log::Warning("Physics: gravity must be finite; kept " + std::to_string(gravity_.y));
        return;
    }
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    for (Rigidbody* b : bodies_)
        if (b->body_ && b->built_.gravity && !b->built_.kinematic) {
            b->body_->setGravity(ToBt(g));
            b->body_->activate(true);
        }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    return engine_.project().LayersCollide(a, b);
}

float PhysicsWorld::InterpolationFraction() const {
    const TimeState& t = engine_.time();
    if (!(t.fixed_delta_time > 0))
        return 1;
    const double f = (t.time - t.fixed_time) / static_cast<double>(t.fixed_delta_time);
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int child_index) const {
    const PhysicsOwner* owner = OwnerOf(object);
    if (!owner)
        return nullptr;
    if (owner->collider)
        return owner->collider;
    if (!owner->body)
        return nullptr;
    const auto& children = owner->body->children_;
    if (child_index >= 0 && static_cast<size_t>(child_index) < children.size())
        return children[static_cast<size_t>(child_index)];
    return children.size() == 1 ? children.front() : nullptr;
}

void PhysicsWorld::BodyPose(const Rigidbody& body, Vector3& position, Quaternion& rotation) const {
    const btTransform& t = body.body_->getWorldTransform();
    rotation = math::Normalize(ToGlm(t.getRotation()));
    position = ToGlm(t.getOrigin()) - rotation * body.com_offset_;
}

Bounds PhysicsWorld::BoundsOf(const Collider& c) const {
    if (!c.shape_)
        return {};
    btTransform t;
    if (c.object_) {
        t = c.object_->getWorldTransform();
    } else if (c.body_ && c.body_->body_ && c.body_->compound_ && c.child_index_ >= 0) {
        t = c.body_->body_->getWorldTransform() *
            c.body_->compound_->getChildTransform(c.child_index_);
    } else {
        return {};
    }
    btVector3 lo;
    btVector3 hi;
    c.shape_->getAabb(t, lo, hi);
    return {ToGlm((lo + hi) * 0.5f), ToGlm(hi - lo)};
}

// ---- registration ----

void PhysicsWorld::AddBody(Rigidbody* body) {
    if (std::find(bodies_.begin(), bodies_.end(), body) != bodies_.end())
        return;
    body->world_ = this;
    body->dirty_ = true;
    body->has_pose_ = false;
    bodies_.push_back(body);
    structure_dirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* body) {
    auto it = std::find(bodies_.begin(), bodies_.end(), body);
    if (it == bodies_.end())
        return;
    bodies_.erase(it);
    TearDownBody(*body);
    for (Collider* c : colliders_) {
        if (c->body_ == body) {
            c->body_ = nullptr;
            c->child_index_ = -1;
            c->shape_.reset();
            c->dirty_ = true;
        }
    }
    for (WheelCollider* w : wheels_)
        if (w->body_ == body)
            w->body_ = nullptr;
    body->children_.clear();
    body->triggers_.clear();
    body->attached_.clear();
    body->wheels_.clear();
    body->world_ = nullptr;
    structure_dirty_ = true;
}

void PhysicsWorld::AddCollider(Collider* collider) {
    if (std::find(colliders_.begin(), colliders_.end(), collider) != colliders_.end())
        return;
    collider->world_ = this;
    collider->dirty_ = true;
    collider->body_ = nullptr;
    colliders_.push_back(collider);
    structure_dirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
    auto it = std::find(colliders_.begin(), colliders_.end(), collider);
    if (it == colliders_.end())
        return;
    colliders_.erase(it);
    DropPairsOf(collider, true);
    Rigidbody* body = collider->body_;
    collider->body_ = nullptr;
    if (body && body->world_ == this)
        BuildBody(*body);  // the compound must stop using the shape before it goes
    TearDownCollider(*collider);
    collider->world_ = nullptr;
}

void PhysicsWorld::AddWheel(WheelCollider* wheel) {
    if (std::find(wheels_.begin(), wheels_.end(), wheel) != wheels_.end())
        return;
    wheel->world_ = this;
    wheel->body_ = nullptr;
    wheels_.push_back(wheel);
    structure_dirty_ = true;
}

void PhysicsWorld::RemoveWheel(WheelCollider* wheel) {
    auto it = std::find(wheels_.begin(), wheels_.end(), wheel);
    if (it == wheels_.end())
        return;
    wheels_.erase(it);
    if (wheel->body_) {
        auto& list = wheel->body_->wheels_;
        list.erase(std::remove(list.begin(), list.end(), wheel), list.end());
    }
    wheel->body_ = nullptr;
    wheel->grounded_ = false;
    wheel->world_ = nullptr;
}

Rigidbody* PhysicsWorld::FindBodyFor(const Collider& c) const {
    for (Transform* t = c.transform(); t; t = t->parent()) {
        for (Rigidbody* b : t->gameObject()->GetComponents<Rigidbody>())
            if (b->world_ == this)
                return b;
    }
    return nullptr;
}

// ---- keeping Bullet in step with the components ----

void PhysicsWorld::Sync() {
    CheckCodeWrites();
    ResolveStructure();
}

void PhysicsWorld::ResolveStructure() {
    if (structure_dirty_) {
        structure_dirty_ = false;
        for (Collider* c : colliders_) {
            Rigidbody* b = FindBodyFor(*c);
            if (b == c->body_)
                continue;
            if (c->body_)
                c->body_->dirty_ = true;
            if (b)
                b->dirty_ = true;
            TearDownCollider(*c);
            c->body_ = b;
            c->dirty_ = true;
        }
        for (Rigidbody* b : bodies_) {
            b->wheels_.clear();
            b->depth_ = 0;
            for (Transform* t = b->transform()->parent(); t; t = t->parent())
                ++b->depth_;
        }
        std::stable_sort(
            bodies_.begin(), bodies_.end(),
            [](const Rigidbody* x, const Rigidbody* y) { return x->depth_ < y->depth_; });
        for (WheelCollider* w : wheels_) {
            w->body_ = nullptr;
            for (Transform* t = w->transform(); t && !w->body_; t = t->parent())
                for (Rigidbody* b : t->gameObject()->GetComponents<Rigidbody>())
                    if (b->world_ == this) {
                        w->body_ = b;
                        break;
                    }
            if (w->body_)
                w->body_->wheels_.push_back(w);
        }
        for (Rigidbody* b : bodies_)
            SetActivation(*b);
    }
    for (Rigidbody* b : bodies_)
        if (b->dirty_)
            BuildBody(*b);
    for (Collider* c : colliders_)
        if (!c->body_ && c->dirty_)
            BuildStaticCollider(*c);
}

void PhysicsWorld::CheckCodeWrites() {
    for (Collider* c : colliders_) {
        Transform* t = c->transform();
        if (t->version() != c->seen_version_) {
            c->seen_version_ = t->version();
            Rigidbody* b = FindBodyFor(*c);
            if (b != c->body_) {
                structure_dirty_ = true;
                continue;
            }
            if (b) {
                const Quaternion body_rot = b->transform()->rotation();
                const Vector3 lp =
                    glm::inverse(body_rot) * (t->position() - b->transform()->position());
                const Quaternion lr = math::Normalize(glm::inverse(body_rot) * t->rotation());
                if (!Near(lp, c->local_position_) || !Near(lr, c->local_rotation_) ||
                    !Near(AbsScale(t->lossyScale()), c->baked_scale_))
                    b->dirty_ = true;
            } else {
                c->dirty_ = true;
            }
        }
        if (c->Key() != c->built_key_) {
            if (c->body_)
                c->body_->dirty_ = true;
            else
                c->dirty_ = true;
        }
    }
    for (Rigidbody* b : bodies_) {
        const auto& built = b->built_;
        if (built.mass != b->mass || built.kinematic != b->isKinematic ||
            built.gravity != b->useGravity || built.com_set != b->com_set_ ||
            (b->com_set_ && !Near(built.com, b->com_)))
            b->dirty_ = true;
        Transform* t = b->transform();
        if (b->body_ && t->version() != b->seen_version_) {
            if (!Near(AbsScale(t->lossyScale()), built.scale))
                b->dirty_ = true;
            PlaceBody(*b, t->position(), t->rotation(), true);
        }
    }
}

void PhysicsWorld::TearDownCollider(Collider& c) {
    if (c.object_) {
        impl_->world.removeCollisionObject(c.object_.get());
        c.object_.reset();
    }
    c.shape_.reset();
    c.child_index_ = -1;
}

void PhysicsWorld::TearDownBody(Rigidbody& b) {
    for (Collider* c : b.triggers_)
        if (c->object_) {
            impl_->world.removeCollisionObject(c->object_.get());
            c->object_.reset();
        }
    if (b.body_) {
        b.velocity_ = ToGlm(b.body_->getLinearVelocity());
        b.angular_velocity_ = ToGlm(b.body_->getAngularVelocity());
        impl_->world.removeRigidBody(b.body_.get());
        b.body_.reset();
    }
    b.compound_.reset();
}

void PhysicsWorld::BuildStaticCollider(Collider& c) {
    WakePartners(&c);
    TearDownCollider(c);
    c.dirty_ = false;
    c.built_key_ = c.Key();
    Transform* t = c.transform();
    c.seen_version_ = t->version();
    const Vector3 scale = AbsScale(t->lossyScale());
    Vector3 offset{0, 0, 0};
    c.shape_ = c.MakeShape(scale, offset);
    if (!c.shape_)
        return;
    c.baked_scale_ = scale;
    c.shape_offset_ = offset;
    const Vector3 pos = t->position();
    const Quaternion rot = t->rotation();
    if (!IsFinite(pos) || !IsFinite(rot)) {
        Log::Error("Physics: " + c.Label() + " has a non-finite pose; left out");
        c.shape_.reset();
        return;
    }
    c.object_ = std::make_unique<btCollisionObject>();
    c.object_->setCollisionShape(c.shape_.get());
    c.object_->setWorldTransform(MakeTransform(pos + rot * offset, rot));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object_->setCollisionFlags(flags);
    c.object_->setFriction(kFriction);
    c.object_->setActivationState(ISLAND_SLEEPING);  // static: never moves by itself
    if (!c.owner_)
        c.owner_ = std::make_unique<PhysicsOwner>();
    c.owner_->body = nullptr;
    c.owner_->collider = &c;
    c.object_->setUserPointer(c.owner_.get());
    impl_->world.addCollisionObject(c.object_.get(), btBroadphaseProxy::DefaultFilter,
                                    btBroadphaseProxy::AllFilter);
    aabbs_dirty_ = true;
}

void PhysicsWorld::BuildBody(Rigidbody& b) {
    Transform* t = b.transform();
    Vector3 pos;
    Quaternion rot;
    if (b.has_pose_ && b.body_ && t->version() == b.seen_version_) {
        pos = b.current_position_;
        rot = b.current_rotation_;
    } else {
        pos = t->position();
        rot = t->rotation();
    }
    if (!IsFinite(pos) || !IsFinite(rot)) {
        Log::Error("Physics: " + b.Label() + " has a non-finite pose; placed at the origin");
        pos = Vector3(0);
        rot = math::Identity();
    }
    Vector3 lin = b.velocity_;
    Vector3 ang = b.angular_velocity_;
    if (b.body_) {
        lin = ToGlm(b.body_->getLinearVelocity());
        ang = ToGlm(b.body_->getAngularVelocity());
    }
    TearDownBody(b);

    float mass = b.mass;
    if (!std::isfinite(mass) || mass < kMinMass) {
        if (!b.warned_mass_)
            Log::Warning("Physics: " + b.Label() + " has mass " + std::to_string(mass) +
                         "; using " +
                         std::to_string(std::isfinite(mass) && mass > 0 ? kMinMass : 1.0f));
        b.warned_mass_ = true;
        mass = std::isfinite(mass) && mass > 0 ? kMinMass : 1.0f;
    }
    const bool kinematic = b.isKinematic;
    const Vector3 body_scale = AbsScale(t->lossyScale());
    const Quaternion inv_rot = glm::inverse(rot);

    // Children: each collider's pose in the unscaled transform frame.
    b.children_.clear();
    b.triggers_.clear();
    b.attached_.clear();
    struct Part {
        Collider* c;
        Vector3 origin;  // shape centre in the transform frame
        Quaternion rotation;
        float volume;
    };
    std::vector<Part> parts;
    for (Collider* c : colliders_) {
        if (c->body_ != &b)
            continue;
        b.attached_.push_back(c);
        TearDownCollider(*c);
        c->dirty_ = false;
        c->built_key_ = c->Key();
        Transform* ct = c->transform();
        c->seen_version_ = ct->version();
        if (!c->CanMove()) {
            if (!c->warned_)
                Log::Warning("Physics: " + c->Label() + " can't move with " + b.Label() +
                             "; left out");
            c->warned_ = true;
            continue;
        }
        const Vector3 scale = AbsScale(ct->lossyScale());
        c->local_position_ = inv_rot * (ct->position() - t->position());
        c->local_rotation_ = math::Normalize(inv_rot * ct->rotation());
        c->baked_scale_ = scale;
        Vector3 offset{0, 0, 0};
        c->shape_ = c->MakeShape(scale, offset);
        if (!c->shape_)
            continue;
        c->shape_offset_ = offset;
        if (c->isTrigger) {
            b.triggers_.push_back(c);
            continue;
        }
        parts.push_back({c, c->local_position_ + c->local_rotation_ * offset, c->local_rotation_,
                         c->Volume(scale)});
    }

    // Centre of mass: explicit, else the volume-weighted centre of the shapes.
    float total_volume = 0;
    Vector3 weighted{0, 0, 0};
    for (const Part& p : parts) {
        total_volume += p.volume;
        weighted += p.origin * p.volume;
    }
    Vector3 com{0, 0, 0};
    if (b.com_set_)
        com = b.com_ * body_scale;
    else if (total_volume > 0)
        com = weighted / total_volume;
    b.com_offset_ = com;

    // Inertia about the centre of mass in the body frame; its diagonal is used.
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    b.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        p.c->child_index_ = static_cast<int>(i);
        b.children_.push_back(p.c);
        b.compound_->addChildShape(MakeTransform(p.origin - com, p.rotation), p.c->shape_.get());
        const float m = total_volume > 0 ? mass * p.volume / total_volume
                                         : mass / static_cast<float>(parts.size());
        btVector3 local(0, 0, 0);
        p.c->shape_->calculateLocalInertia(m, local);
        btMatrix3x3 r(ToBt(p.rotation));
        btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        btMatrix3x3 rotated = r * diag * r.transpose();
        const btVector3 d = ToBt(p.origin - com);
        btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                          d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                          d.dot(d) - d.z() * d.z());
        for (int row = 0; row < 3; ++row)
            inertia[row] += rotated[row] + shift[row] * m;
    }
    btVector3 diag_inertia(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (parts.empty())
        diag_inertia = btVector3(1, 1, 1) * (mass / 6.0f);
    const float floor = mass * 1e-4f;
    diag_inertia.setMax(btVector3(floor, floor, floor));

    // One centred, unturned shape needs no compound around it.
    btCollisionShape* shape = b.compound_.get();
    if (parts.empty())
        shape = &impl_->empty_shape;
    else if (parts.size() == 1 && Near(parts[0].origin, com) &&
             Near(parts[0].rotation, math::Identity()))
        shape = parts[0].c->shape_.get();
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : diag_inertia);
    info.m_friction = kFriction;
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    b.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody* rb = b.body_.get();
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
    if (!b.owner_)
        b.owner_ = std::make_unique<PhysicsOwner>();
    b.owner_->body = &b;
    b.owner_->collider = nullptr;
    rb->setUserPointer(b.owner_.get());
    impl_->world.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rb->setGravity(b.useGravity && !kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    rb->updateInertiaTensor();

    // Triggers ride on the body as objects of their own.
    for (Collider* c : b.triggers_) {
        c->object_ = std::make_unique<btCollisionObject>();
        c->object_->setCollisionShape(c->shape_.get());
        c->object_->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (!c->owner_)
            c->owner_ = std::make_unique<PhysicsOwner>();
        c->owner_->body = &b;
        c->owner_->collider = c;
        c->object_->setUserPointer(c->owner_.get());
        impl_->world.addCollisionObject(c->object_.get(), btBroadphaseProxy::DefaultFilter,
                                        btBroadphaseProxy::AllFilter);
    }

    SetActivation(b);
    b.built_ = {b.mass, kinematic, b.useGravity, b.com_, b.com_set_, body_scale};
    b.dirty_ = false;
    if (!b.has_pose_) {
        b.previous_position_ = b.current_position_ = pos;
        b.previous_rotation_ = b.current_rotation_ = rot;
        b.has_pose_ = true;
    }
    b.seen_version_ = t->version();
    PlaceRidingTriggers(b);
    aabbs_dirty_ = true;
}

void PhysicsWorld::SetActivation(Rigidbody& b) {
    if (!b.body_)
        return;
    const bool may_sleep = !b.isKinematic && b.wheels_.empty();
    const int wanted = may_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION;
    if (b.body_->getActivationState() != wanted)
        b.body_->forceActivationState(wanted);
    b.body_->activate(true);
}

void PhysicsWorld::WakePartners(const Collider* c) {
    for (const PairState& p : impl_->pairs) {
        if (p.a != c && p.b != c)
            continue;
        const Collider* other = p.a == c ? p.b : p.a;
        if (other->body_ && other->body_->body_)
            other->body_->body_->activate(true);
    }
}

void PhysicsWorld::PlaceRidingTriggers(Rigidbody& b) {
    if (b.triggers_.empty() || !b.body_)
        return;
    Vector3 pos;
    Quaternion rot;
    BodyPose(b, pos, rot);
    for (Collider* c : b.triggers_) {
        if (!c->object_)
            continue;
        const Quaternion r = rot * c->local_rotation_;
        c->object_->setWorldTransform(
            MakeTransform(pos + rot * c->local_position_ + r * c->shape_offset_, r));
    }
}

void PhysicsWorld::PlaceBody(Rigidbody& b, Vector3 position, Quaternion rotation, bool teleport) {
    if (!b.body_)
        return;
    if (!IsFinite(position) || !IsFinite(rotation)) {
        Log::Error("Physics: " + b.Label() + " was moved to a non-finite pose; ignored");
        b.seen_version_ = b.transform()->version();
        return;
    }
    rotation = math::Normalize(rotation);
    const btTransform pose = MakeTransform(position + rotation * b.com_offset_, rotation);
    b.body_->setWorldTransform(pose);
    b.body_->activate(true);
    if (teleport) {
        b.body_->setInterpolationWorldTransform(pose);
        b.previous_position_ = b.current_position_ = position;
        b.previous_rotation_ = b.current_rotation_ = rotation;
        b.has_pose_ = true;
    }
    b.seen_version_ = b.transform()->version();
    PlaceRidingTriggers(b);
    RecordVersions(b);
    aabbs_dirty_ = true;
}

void PhysicsWorld::WriteBodyPose(Rigidbody& b, Vector3 position, Quaternion rotation) {
    Transform* t = b.transform();
    t->SetPositionAndRotation(position, rotation);
    b.seen_version_ = t->version();
}

void PhysicsWorld::RecordVersions(Rigidbody& b) {
    for (Collider* c : b.attached_)
        c->seen_version_ = c->transform()->version();
}

// ---- stepping ----

void PhysicsWorld::BeforeFixedSteps() {
    // Interpolated bodies go back to their physics pose unless code moved them.
    for (Rigidbody* b : bodies_) {
        if (b->interpolation != RigidbodyInterpolation::Interpolate || !b->body_ || !b->has_pose_ ||
            b->transform()->version() != b->seen_version_)
            continue;
        if (b->built_.kinematic && !b->moved_)
            continue;
        WriteBodyPose(*b, b->current_position_, b->current_rotation_);
        RecordVersions(*b);
    }
    Sync();
}

void PhysicsWorld::ApplyPending(Rigidbody& b, float dt) {
    btRigidBody* rb = b.body_.get();
    b.moved_ = false;
    if (!rb)
        return;
    Vector3 pos;
    Quaternion rot;
    BodyPose(b, pos, rot);
    b.previous_position_ = b.current_position_;
    b.previous_rotation_ = b.current_rotation_;
    if (b.move_position_ || b.move_rotation_) {
        const Vector3 target_pos = b.move_position_.value_or(pos);
        const Quaternion target_rot = math::Normalize(b.move_rotation_.value_or(rot));
        b.move_position_.reset();
        b.move_rotation_.reset();
        if (b.built_.kinematic) {
            const btTransform pose =
                MakeTransform(target_pos + target_rot * b.com_offset_, target_rot);
            const Vector3 before = ToGlm(rb->getCenterOfMassPosition());
            rb->setWorldTransform(pose);
            b.pre_step_velocity_ = dt > 0 ? (ToGlm(pose.getOrigin()) - before) / dt : Vector3(0);
            b.moved_ = true;
        } else {
            PlaceBody(b, target_pos, target_rot, true);
        }
    } else if (b.built_.kinematic) {
        b.pre_step_velocity_ = Vector3(0);
    }
    if (b.built_.kinematic) {
        b.force_ = b.torque_ = b.delta_v_ = b.delta_w_ = Vector3(0);
        b.angular_accel_ = b.angular_impulse_ = Vector3(0);
        return;
    }
    const Vector3 zero(0);
    if (b.force_ != zero || b.torque_ != zero || b.delta_v_ != zero || b.delta_w_ != zero ||
        b.angular_accel_ != zero || b.angular_impulse_ != zero)
        rb->activate(true);
    b.awake_ = rb->isActive();
    if (!b.awake_) {
        b.pre_step_velocity_ = zero;
        return;
    }
    btVector3 v = rb->getLinearVelocity() + ToBt(b.delta_v_);
    btVector3 w = rb->getAngularVelocity() + ToBt(b.delta_w_ + b.angular_accel_ * dt) +
                  rb->getInvInertiaTensorWorld() * ToBt(b.angular_impulse_);
    const float drag = std::isfinite(b.drag) ? b.drag : 0.0f;
    const float angular_drag = std::isfinite(b.angularDrag) ? b.angularDrag : 0.0f;
    v *= math::Clamp01(1.0f - drag * dt);
    w *= math::Clamp01(1.0f - angular_drag * dt);
    rb->setLinearVelocity(v);
    rb->setAngularVelocity(w);
    rb->applyCentralForce(ToBt(b.force_));
    rb->applyTorque(ToBt(b.torque_));
    b.force_ = b.torque_ = b.delta_v_ = b.delta_w_ = Vector3(0);
    b.angular_accel_ = b.angular_impulse_ = Vector3(0);
    b.pre_step_velocity_ = ToGlm(v);
}

void PhysicsWorld::UpdateAabbsIfNeeded() {
    if (!aabbs_dirty_)
        return;
    impl_->world.updateAabbs();
    aabbs_dirty_ = false;
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0))
        return;
    Sync();
    for (Rigidbody* b : bodies_)
        ApplyPending(*b, dt);
    UpdateAabbsIfNeeded();
    UpdateWheels(dt);
    impl_->world.stepSimulation(dt, 0, dt);
    ++step_count_;
    aabbs_dirty_ = true;
    // Poses back to the transforms, parents before children.
    for (Rigidbody* b : bodies_) {
        if (!b->body_)
            continue;
        Vector3 pos;
        Quaternion rot;
        BodyPose(*b, pos, rot);
        const bool owned =
            (!b->built_.kinematic && (b->awake_ || b->body_->isActive())) || b->moved_;
        if (owned) {
            b->current_position_ = pos;
            b->current_rotation_ = rot;
            if (b->transform()->version() == b->seen_version_ || !b->built_.kinematic)
                WriteBodyPose(*b, pos, rot);
        }
        PlaceRidingTriggers(*b);
    }
    for (Rigidbody* b : bodies_)
        if (b->body_ &&
            ((!b->built_.kinematic && (b->awake_ || b->body_->isActive())) || b->moved_))
            RecordVersions(*b);
    CollectPairs();
    DispatchContacts();
}

void PhysicsWorld::AfterFixedSteps() {
    const float alpha = InterpolationFraction();
    for (Rigidbody* b : bodies_) {
        if (b->interpolation != RigidbodyInterpolation::Interpolate || !b->body_ || !b->has_pose_ ||
            b->transform()->version() != b->seen_version_)
            continue;
        if (b->built_.kinematic && !b->moved_)
            continue;
        const Vector3 p = math::LerpUnclamped(b->previous_position_, b->current_position_, alpha);
        const Quaternion q = math::Slerp(b->previous_rotation_, b->current_rotation_, alpha);
        WriteBodyPose(*b, p, q);
        RecordVersions(*b);
    }
}

// ---- wheels ----

void PhysicsWorld::UpdateWheels(float dt) {
    std::vector<WheelContact>& contacts = impl_->wheel_contacts;
    for (Rigidbody* b : bodies_) {
        if (b->wheels_.empty() || !b->body_)
            continue;
        btRigidBody* rb = b->body_.get();
        const bool dynamic = !b->built_.kinematic;
        const float gravity_size = rb->getGravity().length();
        const float sprung = dynamic ? b->built_.mass / static_cast<float>(b->wheels_.size()) : 0;
        const float inv_mass = rb->getInvMass();
        const btMatrix3x3& inv_inertia_bt = rb->getInvInertiaTensorWorld();
        glm::mat3 inv_inertia;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                inv_inertia[col][row] = inv_inertia_bt[row][col];
        const Vector3 com = ToGlm(rb->getCenterOfMassPosition());
        // The body's velocity now, and as this step's gravity and forces alone would leave it;
        // the tyre impulses are solved against the latter so that they can hold it still.
        const Vector3 v_now = ToGlm(rb->getLinearVelocity());
        const Vector3 w_now = ToGlm(rb->getAngularVelocity());
        Vector3 v = ToGlm(rb->getLinearVelocity() +
                          (rb->getGravity() + rb->getTotalForce() * inv_mass) * dt);
        Vector3 w = ToGlm(rb->getAngularVelocity() + inv_inertia_bt * rb->getTotalTorque() * dt);
        auto apply = [&](Vector3 impulse, Vector3 r) {
            v += impulse * inv_mass;
            w += inv_inertia * Cross(r, impulse);
        };
        auto point_velocity = [&](const WheelContact& c) {
            return v + Cross(w, c.r) - c.ground_velocity;
        };
        contacts.clear();

        // Suspension of every wheel from the same state, so that no wheel goes first.
        for (WheelCollider* wheel : b->wheels_) {
            Transform* t = wheel->transform();
            const Quaternion rot = t->rotation();
            const Vector3 up = rot * Vector3(0, 1, 0);
            const Vector3 top = t->TransformPoint(wheel->center);
            const float radius = std::max(FiniteOr0(wheel->radius), 0.01f);
            const float travel = std::max(FiniteOr0(wheel->suspensionDistance), 0.0f);
            const float wheel_mass = std::max(FiniteOr0(wheel->mass), 1.0f);
            const float inertia = 0.5f * wheel_mass * radius * radius;
            const float motor = FiniteOr0(wheel->motorTorque);
            const float brake = std::max(FiniteOr0(wheel->brakeTorque), 0.0f);
            if ((!std::isfinite(wheel->motorTorque) || !std::isfinite(wheel->brakeTorque) ||
                 !std::isfinite(wheel->steerAngle)) &&
                !wheel->warned_) {
                Log::Warning("Physics: " + wheel->Label() +
                             " got a non-finite torque or angle; it counts as 0");
                wheel->warned_ = true;
            }
            wheel->sprung_mass_ = sprung;
            wheel->omega_ += motor * dt / inertia;

            QueryFilter filter;
            filter.world = this;
            filter.exclude_body = b;
            filter.collide_with_layer = wheel->gameObject()->layer();
            const Vector3 to = top - up * (travel + radius);
            RayQuery ray(ToBt(top), ToBt(to), filter);
            if (IsFinite(top) && IsFinite(up))
                impl_->world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
            if (!ray.hasHit()) {
                wheel->grounded_ = false;
                wheel->compression_ = 0;
                wheel->ground_.Reset();
                wheel->hit_ = WheelHit{};
                wheel->lambda_forward_ = wheel->lambda_side_ = wheel->lambda_brake_ = 0;
                // Free spin: the brake can at most stop it.
                const float stop = brake * dt / inertia;
                wheel->omega_ = std::fabs(wheel->omega_) <= stop
                                    ? 0.0f
                                    : wheel->omega_ - std::copysign(stop, wheel->omega_);
                continue;
            }
            const float hit_distance = ray.m_closestHitFraction * (travel + radius);
            const float raw = travel + radius - hit_distance;
            wheel->compression_ = std::clamp(raw, 0.0f, travel);
            wheel->grounded_ = true;
            wheel->ground_ = ray.collider;

            WheelContact c{};
            c.wheel = wheel;
            c.up = up;
            c.point = ToGlm(ray.m_hitPointWorld);
            c.normal = math::Normalize(ToGlm(ray.m_hitNormalWorld));
            if (glm::length(c.normal) < 0.5f)
                c.normal = up;
            c.r = c.point + up * FiniteOr0(wheel->forceAppPointDistance) - com;
            if (Rigidbody* gb = ray.collider ? ray.collider->attachedRigidbody() : nullptr) {
                if (gb->body_ && !gb->built_.kinematic)
                    c.ground = gb->body_.get();
                if (gb->body_)
                    c.ground_velocity = ToGlm(gb->body_->getVelocityInLocalPoint(
                        ToBt(c.point) - gb->body_->getCenterOfMassPosition()));
            }
            c.wheel_radius = radius;
            c.inv_wheel_inertia = 1.0f / inertia;
            c.motor_free_omega = wheel->omega_;
            c.brake = brake;

            // Carries the sprung mass at the target point, plus spring and damper.
            const Vector3 rel = v_now + Cross(w_now, c.r) - c.ground_velocity;
            const float compress_speed = -glm::dot(rel, up);
            const JointSpring& spring = wheel->suspensionSpring;
            const float target = math::Clamp01(FiniteOr0(spring.targetPosition)) * travel;
            float force = sprung * gravity_size +
                          FiniteOr0(spring.spring) * (wheel->compression_ - target) +
                          FiniteOr0(spring.damper) * compress_speed;
            if (raw > travel)  // bottomed out: a stiff stop
                force += FiniteOr0(spring.spring) * 10.0f * (raw - travel) +
                         std::max(compress_speed, 0.0f) * sprung / dt;
            c.load = std::max(force, 0.0f);
            contacts.push_back(c);
        }
        if (dynamic)
            for (const WheelContact& c : contacts)
                apply(c.up * (c.load * dt), c.r);

        // Tyre frames and grip, from the friction curves at the slip the step starts with.
        for (WheelContact& c : contacts) {
            WheelCollider* wheel = c.wheel;
            const Quaternion steered =
                wheel->transform()->rotation() *
                math::AngleAxis(FiniteOr0(wheel->steerAngle), Vector3(0, 1, 0));
            Vector3 fwd = steered * Vector3(0, 0, 1);
            fwd = math::Normalize(fwd - c.normal * glm::dot(fwd, c.normal));
            if (glm::length(fwd) < 0.5f)
                fwd = math::Normalize(Cross(steered * Vector3(1, 0, 0), c.normal));
            c.forward = fwd;
            c.side = math::Normalize(Cross(c.normal, fwd));
            const Vector3 rf = Cross(c.r, c.forward);
            const Vector3 rs = Cross(c.r, c.side);
            const float radius = c.wheel_radius;
            c.k_forward =
                inv_mass + glm::dot(rf, inv_inertia * rf) + radius * radius * c.inv_wheel_inertia;
            c.k_side = inv_mass + glm::dot(rs, inv_inertia * rs);

            const Vector3 vc = point_velocity(c);
            const float v_long = glm::dot(vc, c.forward);
            const float v_lat = glm::dot(vc, c.side);
            const float stop = c.brake * dt * c.inv_wheel_inertia;
            const float omega_free =
                std::fabs(c.motor_free_omega) <= stop
                    ? 0.0f
                    : c.motor_free_omega - std::copysign(stop, c.motor_free_omega);
            const float wr = omega_free * radius;
            const float slip_long =
                (wr - v_long) / std::max({std::fabs(v_long), std::fabs(wr), kSlipEpsilon});
            const float slip_lat =
                std::atan2(v_lat, std::max(std::fabs(v_long), kSideSlipReference));
            const WheelFrictionCurve& ff = wheel->forwardFriction;
            const WheelFrictionCurve& sf = wheel->sidewaysFriction;
            const float peak_f = std::max(FiniteOr0(ff.extremumValue * ff.stiffness), 0.0f);
            const float peak_s = std::max(FiniteOr0(sf.extremumValue * sf.stiffness), 0.0f);
            const float speed = glm::length(vc - c.normal * glm::dot(vc, c.normal));
            const float grip =
                math::Clamp01((kStaticGripFadeTo - speed) / (kStaticGripFadeTo - kStaticGripBelow));
            const float mu_f = std::max(ff.Evaluate(slip_long), grip * peak_f);
            const float mu_s = std::max(sf.Evaluate(slip_lat), grip * peak_s);
            c.limit_forward = mu_f * c.load * dt;
            c.limit_side = mu_s * c.load * dt;
            c.limit_total = std::max(peak_f, peak_s) * c.load * dt;
            c.limit_brake = (c.brake + kRollingResistance * c.load * radius) * dt;
            c.omega = c.motor_free_omega;
            if (dynamic) {
                // Warm start from the last step.
                c.lambda_forward =
                    std::clamp(wheel->lambda_forward_, -c.limit_forward, c.limit_forward);
                c.lambda_side = std::clamp(wheel->lambda_side_, -c.limit_side, c.limit_side);
                c.lambda_brake = std::clamp(wheel->lambda_brake_, -c.limit_brake, c.limit_brake);
                apply(c.forward * c.lambda_forward + c.side * c.lambda_side, c.r);
                c.omega += (c.lambda_brake - c.lambda_forward * radius) * c.inv_wheel_inertia;
            }
        }

        // Tyre-forward, tyre-side and brake impulses, solved together over the body's wheels.
        if (dynamic) {
            for (int iteration = 0; iteration < kWheelIterations; ++iteration) {
                for (WheelContact& c : contacts) {
                    const float rel_f =
                        glm::dot(point_velocity(c), c.forward) - c.omega * c.wheel_radius;
                    float next_f = std::clamp(c.lambda_forward - rel_f / c.k_forward,
                                              -c.limit_forward, c.limit_forward);
                    const float rel_s = glm::dot(point_velocity(c), c.side);
                    float next_s =
                        std::clamp(c.lambda_side - rel_s / c.k_side, -c.limit_side, c.limit_side);
                    const float total = std::hypot(next_f, next_s);
                    if (total > c.limit_total && total > 0) {
                        next_f *= c.limit_total / total;
                        next_s *= c.limit_total / total;
                    }
                    const float df = next_f - c.lambda_forward;
                    const float ds = next_s - c.lambda_side;
                    c.lambda_forward = next_f;
                    c.lambda_side = next_s;
                    apply(c.forward * df + c.side * ds, c.r);
                    c.omega -= df * c.wheel_radius * c.inv_wheel_inertia;
                    // Last, so that a brake strong enough leaves the wheel stopped.
                    if (c.limit_brake > 0) {
                        const float next_b =
                            std::clamp(c.lambda_brake - c.omega / c.inv_wheel_inertia,
                                       -c.limit_brake, c.limit_brake);
                        c.omega += (next_b - c.lambda_brake) * c.inv_wheel_inertia;
                        c.lambda_brake = next_b;
                    }
                }
            }
        }

        for (WheelContact& c : contacts) {
            WheelCollider* wheel = c.wheel;
            const Vector3 impulse =
                c.up * (c.load * dt) + c.forward * c.lambda_forward + c.side * c.lambda_side;
            const Vector3 vc = point_velocity(c);
            const float v_long = glm::dot(vc, c.forward);
            const float v_lat = glm::dot(vc, c.side);
            if (dynamic) {
                rb->applyImpulse(ToBt(impulse), ToBt(c.r));
                if (c.ground) {
                    c.ground->activate(true);
                    c.ground->applyImpulse(ToBt(-impulse),
                                           ToBt(c.point) - c.ground->getCenterOfMassPosition());
                }
                wheel->omega_ = c.omega;
                wheel->lambda_forward_ = c.lambda_forward;
                wheel->lambda_side_ = c.lambda_side;
                wheel->lambda_brake_ = c.lambda_brake;
            } else {
                wheel->omega_ = v_long / c.wheel_radius;  // rolls along
            }
            const float wr = wheel->omega_ * c.wheel_radius;
            WheelHit& hit = wheel->hit_;
            hit.point = c.point;
            hit.normal = c.normal;
            hit.forwardDir = c.forward;
            hit.sidewaysDir = c.side;
            hit.force = c.load;
            hit.forwardSlip =
                (wr - v_long) / std::max({std::fabs(v_long), std::fabs(wr), kSlipEpsilon});
            hit.sidewaysSlip = std::atan2(v_lat, std::max(std::fabs(v_long), kSideSlipReference));
            hit.collider = wheel->ground_.get();
        }
        for (WheelCollider* wheel : b->wheels_) {
            if (!std::isfinite(wheel->omega_))
                wheel->omega_ = 0;
            wheel->spin_angle_ =
                math::Repeat(wheel->spin_angle_ + wheel->omega_ * dt * math::kRad2Deg, 360.0f);
        }
    }
}

// ---- contacts ----

void PhysicsWorld::CollectPairs() {
    auto& raw = impl_->raw;
    raw.clear();
    btDispatcher* d = impl_->world.getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!OwnerOf(o0) || !OwnerOf(o1))
            continue;
        const bool trigger = OwnerTrigger(o0) || OwnerTrigger(o1);
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance))
                continue;
            Collider* a = ColliderOf(o0, pt.m_index0);
            Collider* b = ColliderOf(o1, pt.m_index1);
            if (!a || !b || a == b)
                continue;
            ContactPoint cp;
            cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = ToGlm(pt.m_normalWorldOnB);  // towards body 0
            cp.separation = pt.getDistance();
            if (a->instance_id() > b->instance_id()) {
                std::swap(a, b);
                cp.normal = -cp.normal;
            }
            raw.push_back(
                {a->instance_id(), b->instance_id(), a, b, trigger, cp, pt.getAppliedImpulse()});
        }
    }
    std::stable_sort(raw.begin(), raw.end(), [](const RawPoint& x, const RawPoint& y) {
        return x.id_a != y.id_a ? x.id_a < y.id_a : x.id_b < y.id_b;
    });
    auto& next = impl_->next;
    size_t count = 0;
    for (size_t i = 0; i < raw.size();) {
        if (count == next.size())
            next.emplace_back();
        PairState& s = next[count++];
        const RawPoint& first = raw[i];
        s.id_a = first.id_a;
        s.id_b = first.id_b;
        s.a = first.a;
        s.b = first.b;
        s.ref_a = first.a;
        s.ref_b = first.b;
        s.trigger = first.trigger;
        s.impulse = Vector3(0);
        s.velocity_a = first.a->body_ ? first.a->body_->pre_step_velocity_ : Vector3(0);
        s.velocity_b = first.b->body_ ? first.b->body_->pre_step_velocity_ : Vector3(0);
        s.contacts.clear();
        for (; i < raw.size() && raw[i].id_a == s.id_a && raw[i].id_b == s.id_b; ++i) {
            if (s.trigger)
                continue;
            s.contacts.push_back(raw[i].point);
            s.impulse += raw[i].point.normal * raw[i].impulse;
        }
    }
    next.resize(count);
}

namespace {

enum class ContactPhase { Enter, Stay, Exit };

const char* PhaseName(ContactPhase phase, bool trigger) {
    switch (phase) {
        case ContactPhase::Enter:
            return trigger ? "OnTriggerEnter" : "OnCollisionEnter";
        case ContactPhase::Stay:
            return trigger ? "OnTriggerStay" : "OnCollisionStay";
        case ContactPhase::Exit:
            break;
    }
    return trigger ? "OnTriggerExit" : "OnCollisionExit";
}

}  // namespace

void PhysicsWorld::RaiseContact(int phase_value, const PairState& s) {
    const auto phase = static_cast<ContactPhase>(phase_value);
    auto valid = [&s] { return static_cast<bool>(s.ref_a) && static_cast<bool>(s.ref_b); };
    if (!valid())
        return;
    const char* what = PhaseName(phase, s.trigger);
    if (s.trigger) {
        // The objects of both colliders and of their bodies, each once, with the other collider.
        std::array<std::pair<GameObject*, Collider*>, 4> receivers{};
        size_t n = 0;
        auto add = [&](GameObject* go, Collider* other) {
            for (size_t i = 0; i < n; ++i)
                if (receivers[i].first == go)
                    return;
            receivers[n++] = {go, other};
        };
        add(s.a->gameObject(), s.b);
        if (s.a->body_)
            add(s.a->body_->gameObject(), s.b);
        add(s.b->gameObject(), s.a);
        if (s.b->body_)
            add(s.b->body_->gameObject(), s.a);
        for (size_t i = 0; i < n; ++i) {
            Collider* other = receivers[i].second;
            Deliver(receivers[i].first, what, valid, [&](Component* c) {
                switch (phase) {
                    case ContactPhase::Enter:
                        c->OnTriggerEnter(*other);
                        break;
                    case ContactPhase::Stay:
                        c->OnTriggerStay(*other);
                        break;
                    case ContactPhase::Exit:
                        c->OnTriggerExit(*other);
                        break;
                }
            });
        }
        return;
    }
    // Each side's body object (or the collider's own when static) hears about the other.
    Collision& col = impl_->scratch;
    for (int side = 0; side < 2; ++side) {
        if (!valid())
            return;
        Collider* self = side == 0 ? s.a : s.b;
        Collider* other = side == 0 ? s.b : s.a;
        const float sign = side == 0 ? 1.0f : -1.0f;
        col.collider = other;
        col.rigidbody = other->body_;
        col.thisCollider = self;
        col.relativeVelocity =
            side == 0 ? s.velocity_b - s.velocity_a : s.velocity_a - s.velocity_b;
        col.impulse = s.impulse * sign;
        col.contacts.assign(s.contacts.begin(), s.contacts.end());
        for (ContactPoint& p : col.contacts)
            p.normal *= sign;
        GameObject* receiver = self->body_ ? self->body_->gameObject() : self->gameObject();
        Deliver(receiver, what, valid, [&](Component* c) {
            switch (phase) {
                case ContactPhase::Enter:
                    c->OnCollisionEnter(col);
                    break;
                case ContactPhase::Stay:
                    c->OnCollisionStay(col);
                    break;
                case ContactPhase::Exit:
                    c->OnCollisionExit(col);
                    break;
            }
        });
    }
}

void PhysicsWorld::DispatchContacts() {
    Impl& im = *impl_;
    im.dispatching = true;
    std::vector<PairState> left;
    left.swap(im.pending_exits);
    for (const PairState& s : left)
        RaiseContact(static_cast<int>(ContactPhase::Exit), s);
    // Old and new lists are both sorted: walk them together.
    auto before = [](const PairState& x, const PairState& y) {
        return x.id_a != y.id_a ? x.id_a < y.id_a : x.id_b < y.id_b;
    };
    size_t i = 0;
    for (const PairState& s : im.next) {
        while (i < im.pairs.size() && before(im.pairs[i], s))
            RaiseContact(static_cast<int>(ContactPhase::Exit), im.pairs[i++]);
        const bool known = i < im.pairs.size() && !before(s, im.pairs[i]);
        if (known)
            ++i;
        RaiseContact(static_cast<int>(known ? ContactPhase::Stay : ContactPhase::Enter), s);
    }
    while (i < im.pairs.size())
        RaiseContact(static_cast<int>(ContactPhase::Exit), im.pairs[i++]);
    im.dispatching = false;
    std::swap(im.pairs, im.next);
    std::vector<Collider*> drops;
    drops.swap(im.deferred_drops);
    for (Collider* c : drops)
        DropPairsOf(c, true);
}

void PhysicsWorld::DropPairsOf(Collider* collider, bool report_exit) {
    Impl& im = *impl_;
    if (im.dispatching) {
        im.deferred_drops.push_back(collider);
        return;
    }
    WakePartners(collider);
    for (auto it = im.pairs.begin(); it != im.pairs.end();) {
        if (it->a == collider || it->b == collider) {
            if (report_exit)
                im.pending_exits.push_back(std::move(*it));
            it = im.pairs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- queries ----

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance,
                           int layer_mask, QueryTriggerInteraction triggers) {
    const Vector3 dir = math::Normalize(direction);
    if (!IsFinite(origin) || glm::length(dir) < 0.5f || !(max_distance > 0))
        return false;
    Sync();
    UpdateAabbsIfNeeded();
    const float length = std::min(max_distance, kMaxQueryDistance);
    QueryFilter filter;
    filter.world = this;
    filter.layer_mask = layer_mask;
    filter.hit_triggers = triggers == QueryTriggerInteraction::Collide ||
                          (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    const Vector3 to = origin + dir * length;
    RayQuery ray(ToBt(origin), ToBt(to), filter);
    impl_->world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    if (!ray.hasHit() || !ray.collider)
        return false;
    hit.point = ToGlm(ray.m_hitPointWorld);
    hit.normal = math::Normalize(ToGlm(ray.m_hitNormalWorld));
    hit.distance = ray.m_closestHitFraction * length;
    hit.collider = ray.collider;
    hit.rigidbody = ray.collider->attachedRigidbody();
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layer_mask,
                                                   QueryTriggerInteraction triggers) {
    if (!IsFinite(center) || !std::isfinite(radius) || radius < 0)
        return {};
    Sync();
    UpdateAabbsIfNeeded();
    QueryFilter filter;
    filter.world = this;
    filter.layer_mask = layer_mask;
    filter.hit_triggers = triggers == QueryTriggerInteraction::Collide ||
                          (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(MakeTransform(center, math::Identity()));
    OverlapQuery query(filter);
    query.probe = &probe;
    impl_->world.contactTest(&probe, query);
    return std::move(query.found);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                              float max_distance, int layer_mask,
                              QueryTriggerInteraction triggers) {
    if (!std::isfinite(radius) || radius <= 0)
        return Raycast(origin, direction, hit, max_distance, layer_mask, triggers);
    const Vector3 dir = math::Normalize(direction);
    if (!IsFinite(origin) || glm::length(dir) < 0.5f || !(max_distance > 0))
        return false;
    const std::vector<Collider*> inside = OverlapSphere(origin, radius, layer_mask, triggers);
    const float length = std::min(max_distance, kMaxQueryDistance);
    QueryFilter filter;
    filter.world = this;
    filter.layer_mask = layer_mask;
    filter.hit_triggers = triggers == QueryTriggerInteraction::Collide ||
                          (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    btSphereShape sphere(radius);
    const btTransform from = MakeTransform(origin, math::Identity());
    const btTransform to = MakeTransform(origin + dir * length, math::Identity());
    SweepQuery sweep(from.getOrigin(), to.getOrigin(), filter, inside);
    impl_->world.convexSweepTest(&sphere, from, to, sweep, 0);
    if (!sweep.hasHit() || !sweep.collider)
        return false;
    hit.point = ToGlm(sweep.m_hitPointWorld);
    hit.normal = math::Normalize(ToGlm(sweep.m_hitNormalWorld));
    hit.distance = sweep.m_closestHitFraction * length;
    hit.collider = sweep.collider;
    hit.rigidbody = sweep.collider->attachedRigidbody();
    return true;
}

}  // namespace engine
