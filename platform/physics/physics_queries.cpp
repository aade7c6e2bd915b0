#include "platform/physics/physics_queries.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/filtering_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/project_settings.h"

namespace engine::physics_detail {

namespace {

// Where the ray from `from` to `to` (both in the box's frame) first enters the box, as a
// fraction of its length, with the face normal in that frame; false when it misses or starts
// inside.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half,
                  btScalar* fraction, btVector3* normal) {
    const btVector3 d = to - from;
    // The ray is clipped against one pair of faces per axis, and [enter, leave] is the part still
    // inside all pairs so far. From x = -3 to 3 with half size 1, t0 = 2/6 and t1 = 4/6, so it
    // enters at 1/3 through the -x face.
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, and the ray is between them
        // either for its whole length or not at all.
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (from[i] < -half[i] || from[i] > half[i])
                return false;
            continue;
        }
        btScalar t0 = (-half[i] - from[i]) / d[i];
        btScalar t1 = (half[i] - from[i]) / d[i];
        btScalar face = -1;
        // Going towards -i the ray meets the positive face first, so the fractions swap and the
        // normal points to +i.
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
    // No face was crossed after the start, so the ray begins inside the box or on its surface.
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
    // Bullet asks this before its own narrow test. Boxes are tested right here and the answer is
    // then false, so that Bullet doesn't test them again; the const_cast is needed because the
    // base method is const while a hit has to be stored.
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
            // One child of another shape sends the whole compound through Bullet's test, its boxes
            // included, because the answer applies to the object as a whole.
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
        // For a part of a compound body Bullet passes the child's index in m_triangleIndex.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ColliderOf(r.m_collisionObject, index);
        // Returning the old fraction keeps the range as it was, so the search goes on behind a
        // rejected collider.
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
        // The ray is moved into the box's frame; a rigid transform keeps fractions along it, so
        // the result compares directly with m_closestHitFraction. The extents with margin are the
        // full size of the box.
        if (!RayEntersBox(inverse * m_rayFromWorld, inverse * m_rayToWorld,
                          box->getHalfExtentsWithMargin(), &fraction, &normal) ||
            fraction >= m_closestHitFraction)
            return;
        Collider* c = ColliderOf(object, child);
        if (!filter_.Accepts(c))
            return;
        collider = c;
        // The same fields that the base class fills for Bullet's own hits: hasHit reads
        // m_collisionObject, and the smaller fraction shortens the search for later candidates.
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
        // Bullet also reports points of shapes that are close but still apart; these have a
        // positive distance.
        if (cp.getDistance() > 0)
            return 0;
        // The probe can be on either side of the pair, and the child index must be taken from the
        // other side.
        const bool first_is_probe = w0->getCollisionObject() == probe;
        const btCollisionObject* other =
            first_is_probe ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = ColliderOf(other, first_is_probe ? index1 : index0);
        // One collider can give several contact points, hence the search for duplicates.
        if (filter_.Accepts(c) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> found;

  private:
    QueryFilter filter_;
};

// Closest hit of a moving shape. It keeps only a reference to the skip list, which must outlive
// the query.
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
        Collider* c = ColliderOf(r.m_hitCollisionObject, index);
        // Skipping goes by collider, not by object, so another part of the same compound body can
        // still be hit.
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

void FillHit(Collider* collider, const btVector3& point, const btVector3& normal, float distance,
             RaycastHit& hit) {
    hit.point = ToGlm(point);
    hit.normal = math::Normalize(ToGlm(normal));
    hit.distance = distance;
    hit.collider = collider;
    hit.rigidbody = collider->AttachedRigidbody();
}

}  // namespace

// Tests what holds for an object as a whole. Layers are left to Accepts, because here it isn't
// known yet which part would be hit.
bool QueryFilter::ObjectMayHit(const btCollisionObject* o) const {
    const PhysicsOwner* owner = OwnerOf(o);
    // An object without an owner can't be traced back to a component.
    if (!owner)
        return false;
    if (exclude_body && owner->body == exclude_body)
        return false;
    if (!hit_triggers && OwnerTrigger(o))
        return false;
    return true;
}

bool QueryFilter::Accepts(const Collider* c) const {
    if (!c)
        return false;
    const int layer = LayerOf(c);
    if (!InMask(layer_mask, layer))
        return false;
    // A negative layer turns this test off, and `project` may then be null.
    if (collide_with_layer >= 0 && !project->LayersCollide(collide_with_layer, layer))
        return false;
    return true;
}

bool RayTest(btCollisionWorld& world, const QueryFilter& filter, Vector3 from, Vector3 to,
             float length, RaycastHit& hit) {
    RayQuery ray(ToBt(from), ToBt(to), filter);
    world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    if (!ray.hasHit() || !ray.collider)
        return false;
    // The fraction runs from 0 to 1 over the ray, so 0.25 of a length of 40 gives a distance of
    // 10.
    FillHit(ray.collider, ray.m_hitPointWorld, ray.m_hitNormalWorld,
            ray.m_closestHitFraction * length, hit);
    return true;
}

std::vector<Collider*> OverlapTest(btCollisionWorld& world, const QueryFilter& filter,
                                   Vector3 center, float radius) {
    // A radius below 0.0001, zero included, is raised to it so that the probe keeps some volume.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world, so there is nothing to remove afterwards. The sphere
    // is declared before it because the probe only points to its shape.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(MakeTransform(center, math::Identity()));
    OverlapQuery query(filter);
    query.probe = &probe;
    world.contactTest(&probe, query);
    // `found` is a member, which a plain return would copy.
    return std::move(query.found);
}

bool SphereSweepTest(btCollisionWorld& world, const QueryFilter& filter, Vector3 origin,
                     float radius, Vector3 dir, float length, const std::vector<Collider*>& skip,
                     RaycastHit& hit) {
    btSphereShape sphere(radius);
    const btTransform from = MakeTransform(origin, math::Identity());
    // `dir` must have length 1, or the distance reported below would not match the path swept.
    const btTransform to = MakeTransform(origin + dir * length, math::Identity());
    SweepQuery sweep(from.getOrigin(), to.getOrigin(), filter, skip);
    world.convexSweepTest(&sphere, from, to, sweep, 0);
    if (!sweep.hasHit() || !sweep.collider)
        return false;
    FillHit(sweep.collider, sweep.m_hitPointWorld, sweep.m_hitNormalWorld,
            sweep.m_closestHitFraction * length, hit);
    return true;
}

}  // namespace engine::physics_detail
