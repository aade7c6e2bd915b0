#include "platform/physics/collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/data/type_registry.h"
#include "platform/physics/body_builder.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace engine {

GameObject* Collision::gameObject() const {
    // The reference can be empty, so callers must expect null.
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}

// Defined here because the unique_ptr members need the complete Bullet types, which the header
// only declares.
ColliderState::ColliderState() = default;
ColliderState::~ColliderState() = default;

Collider::Collider() = default;

Collider::~Collider() {
    if (state_.world)
        state_.world->RemoveCollider(this);
}

void Collider::Fields(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger);
}

void Collider::OnEnable() {
    // Without a current world the collider stays unregistered.
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddCollider(this);
}

void Collider::OnDisable() {
    if (state_.world)
        state_.world->RemoveCollider(this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (!state_.world)
        return nullptr;
    if (!state_.dirty || state_.body)
        return state_.body;
    // Not resolved yet: the nearest enabled body above.
    for (Transform* t = transform(); t; t = t->parent())
        for (Rigidbody* b : t->gameObject()->GetComponents<Rigidbody>())
            if (b->IsActiveAndEnabled())
                return b;
    return nullptr;
}

bool Collider::InWorld() const {
    return state_.world && state_.shape && (state_.object || state_.child_index >= 0);
}

Bounds Collider::bounds() const {
    return state_.world ? physics_detail::ColliderBounds(*this) : Bounds{};
}

}  // namespace engine
