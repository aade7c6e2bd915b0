#pragma once

// Which Bullet objects may touch: the pair rules and the layer matrix, applied in the broad
// phase, before the narrow phase and to the points of compound bodies after it.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/collider.h"

namespace engine {

class ProjectSettings;

namespace physics_detail {

inline const PhysicsOwner* OwnerOf(const btCollisionObject* o) {
    return o ? static_cast<const PhysicsOwner*>(o->getUserPointer()) : nullptr;
}
inline bool OwnerTrigger(const btCollisionObject* o) {
    return !o->hasContactResponse();
}
int LayerOf(const Collider* c);
bool InMask(int layer_mask, int layer);
// The collider a Bullet object (and, for a compound body, its child) stands for.
Collider* ColliderOf(const btCollisionObject* object, int child_index);

// No pair inside one body, none between two static objects, two triggers or with a body that
// has no shape, and contact pairs need a dynamic body. Layers of single colliders are checked
// when `check_layers`; those of compound children point by point after the narrow phase.
bool PairAllowed(const btCollisionObject* oa, const btCollisionObject* ob,
                 const ProjectSettings& project, bool check_layers);

class BroadphaseFilter : public btOverlapFilterCallback {
  public:
    explicit BroadphaseFilter(const ProjectSettings& project) : project_(project) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

  private:
    const ProjectSettings& project_;
};

// Layers are read each step, so a change of layer or of the matrix acts at once.
class FilteringDispatcher : public btCollisionDispatcher {
  public:
    FilteringDispatcher(btCollisionConfiguration* config, const ProjectSettings& project)
        : btCollisionDispatcher(config), project_(project) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

  private:
    const ProjectSettings& project_;
};

// Drops the contact points between compound children whose layers don't collide, and keeps
// the manifolds that the last collision detection updated.
class FilteringWorld : public btDiscreteDynamicsWorld {
  public:
    FilteringWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                   btCollisionConfiguration* c, const ProjectSettings& project)
        : btDiscreteDynamicsWorld(d, b, s, c), project_(project) {}

    void performDiscreteCollisionDetection() override;
    // Those with an awake side; the others are as they were at the step before.
    const std::vector<btPersistentManifold*>& UpdatedManifolds() const { return updated_; }

  private:
    const ProjectSettings& project_;
    std::vector<btPersistentManifold*> updated_;
};

}  // namespace physics_detail
}  // namespace engine
