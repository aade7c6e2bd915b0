#include "platform/physics/collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/data/type_registry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace engine {

GameObject* Collision::gameObject() const {
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}

Collider::Collider() = default;

Collider::~Collider() {
    if (world_)
        world_->RemoveCollider(this);
}

void Collider::Fields(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddCollider(this);
}

void Collider::OnDisable() {
    if (world_)
        world_->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!world_)
        return nullptr;
    if (!dirty_ || body_)
        return body_;
    // Not resolved yet: the nearest enabled body above.
    for (Transform* t = transform(); t; t = t->parent())
        for (Rigidbody* b : t->gameObject()->GetComponents<Rigidbody>())
            if (b->isActiveAndEnabled())
                return b;
    return nullptr;
}

bool Collider::inWorld() const {
    return world_ && shape_ && (object_ || child_index_ >= 0);
}

Bounds Collider::bounds() const {
    return world_ ? world_->BoundsOf(*this) : Bounds{};
}

}  // namespace engine
