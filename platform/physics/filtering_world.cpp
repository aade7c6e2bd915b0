#include "platform/physics/filtering_world.h"

#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/project_settings.h"

namespace engine::physics_detail {

int LayerOf(const Collider* c) {
    return c->gameObject() ? c->gameObject()->layer() : 0;
}

// The range is tested first because shifting by 32 or more is undefined. Mask 256 shifted by layer
// 8 leaves 1, so layer 8 is in it.
bool InMask(int layer_mask, int layer) {
    return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(layer_mask) >> layer) & 1u);
}

Collider* ColliderOf(const btCollisionObject* object, int child_index) {
    const PhysicsOwner* owner = OwnerOf(object);
    if (!owner)
        return nullptr;
    if (owner->collider)
        return owner->collider;
    if (!owner->body)
        return nullptr;
    const auto& children = owner->body->PhysicsState().children;
    if (child_index >= 0 && static_cast<size_t>(child_index) < children.size())
        return children[static_cast<size_t>(child_index)];
    return children.size() == 1 ? children.front() : nullptr;
}

bool PairAllowed(const btCollisionObject* oa, const btCollisionObject* ob,
                 const ProjectSettings& project, bool check_layers) {
    const PhysicsOwner* a = OwnerOf(oa);
    const PhysicsOwner* b = OwnerOf(ob);
    if (!a || !b)
        return false;
    // Refuses parts of the same body, and pairs in which neither side has a body.
    if ((a->body && a->body == b->body) || (!a->body && !b->body))
        return false;
    if (oa->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
        ob->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
        return false;
    const bool trigger_a = OwnerTrigger(oa);
    const bool trigger_b = OwnerTrigger(ob);
    if (trigger_a && trigger_b)
        return false;
    if (!trigger_a && !trigger_b) {
        // A body's own riding triggers are excluded above; contacts need a dynamic side.
        const bool dyn_a = a->body && !a->collider && !oa->isStaticOrKinematicObject();
        const bool dyn_b = b->body && !b->collider && !ob->isStaticOrKinematicObject();
        if (!dyn_a && !dyn_b)
            return false;
    }
    // Several colliders of a body may lie on different layers, so such pairs pass here and are
    // sorted out point by point after detection.
    if (check_layers && a->collider && b->collider)
        return project.LayersCollide(LayerOf(a->collider), LayerOf(b->collider));
    return true;
}

// Layers are left out here because Bullet asks this when a pair forms, but asks the dispatcher at
// each detection, where a changed layer takes effect.
bool BroadphaseFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return PairAllowed(a, b, project_, false);
}

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // Two resting sides keep their contacts as they were.
    if (!a->isActive() && !b->isActive())
        return false;
    return PairAllowed(a, b, project_, true);
}

// Bullet solves contacts after this returns, so points removed here cause no response.
void FilteringWorld::performDiscreteCollisionDetection() {
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    btDispatcher* d = getDispatcher();
    updated_.clear();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        if (!m->getBody0()->isActive() && !m->getBody1()->isActive())
            continue;  // not updated this step: filtered when it was
        updated_.push_back(m);
        const PhysicsOwner* a = OwnerOf(m->getBody0());
        const PhysicsOwner* b = OwnerOf(m->getBody1());
        if (!a || !b || (a->collider && b->collider))
            continue;
        // Runs backwards because Bullet fills a removed slot with the last point. Removing 1 of 4
        // moves point 3 there, which has already been checked.
        for (int p = m->getNumContacts() - 1; p >= 0; --p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            const Collider* ca = ColliderOf(m->getBody0(), pt.m_index0);
            const Collider* cb = ColliderOf(m->getBody1(), pt.m_index1);
            if (ca && cb && !project_.LayersCollide(LayerOf(ca), LayerOf(cb)))
                m->removeContactPoint(p);
        }
    }
}

}  // namespace engine::physics_detail
