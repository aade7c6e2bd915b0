#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/component.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Rigidbody;
class PhysicsWorld;
template <class T>
class TypeBuilder;

// What a Bullet collision object stands for: a body's compound (collider null; the child index
// names the collider) or one collider (static, or a trigger riding on `body`).
struct PhysicsOwner {
    Rigidbody* body = nullptr;
    Collider* collider = nullptr;
};

// What a collider's shape depends on; a change rebuilds it.
struct ColliderShapeKey {
    int kind = 0;
    std::array<float, 7> values{};
    uint64_t revision = 0;
    bool trigger = false;
    bool operator==(const ColliderShapeKey&) const = default;
};

// What the physics world keeps of a collider; read and written inside platform/physics only.
struct ColliderState {
    ColliderState();
    ~ColliderState();
    ColliderState(const ColliderState&) = delete;
    ColliderState& operator=(const ColliderState&) = delete;

    PhysicsWorld* world = nullptr;
    int child_index = -1;  // in the body's compound shape
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static and trigger colliders
    PhysicsOwner owner;
    Vector3 shape_offset{0, 0, 0};
    // Pose relative to the body's transform frame (unscaled), and the scale baked in.
    Vector3 local_position{0, 0, 0};
    Quaternion local_rotation{1, 0, 0, 0};
    Vector3 baked_scale{1, 1, 1};
    bool warned = false;

    // Read at every step: kept last, beside the shape fields of the collider types.
    Transform* transform = nullptr;              // the collider's own, kept while registered
    Rigidbody* body = nullptr;                   // resolved attachment
    btCollisionObject* bullet_object = nullptr;  // its own object, or its body's
    uint64_t seen_version = ~0ull;
    bool dirty = true;
    ColliderShapeKey built_key;
};

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 size{0, 0, 0};
    Vector3 min() const { return center - size * 0.5f; }
    Vector3 max() const { return center + size * 0.5f; }
    Vector3 extents() const { return size * 0.5f; }
};

struct ContactPoint {
    Vector3 point{0, 0, 0};
    // Points from the other collider towards this one.
    Vector3 normal{0, 1, 0};
    // Negative while the shapes overlap.
    float separation = 0;
};

// What a collision callback receives; "other" is the partner of the receiving side.
struct Collision {
    Ref<Collider> collider;      // the other collider
    Ref<Rigidbody> rigidbody;    // the other collider's body; none when it is static
    Ref<Collider> thisCollider;  // the receiving side's collider
    // Velocity of the other body minus that of the receiving one, taken before the step's
    // contact response; a static side counts as still.
    Vector3 relativeVelocity{0, 0, 0};
    // Total impulse of the step's contact response on the receiving side (N s).
    Vector3 impulse{0, 0, 0};
    std::vector<ContactPoint> contacts;

    GameObject* gameObject() const;
    Transform* transform() const;
};

// Base of the colliders. A collider belongs to the nearest enabled Rigidbody on its object or an
// ancestor; the colliders of one body form one compound shape. Without a body it is static.
class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;

    Rigidbody* AttachedRigidbody() const;
    // World-space box around the collider as the physics world has it (empty when it is not in
    // the world).
    Bounds bounds() const;
    // Whether the physics world holds a shape for it.
    bool InWorld() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<Collider>& t);

    using ShapeKey = ColliderShapeKey;
    virtual ShapeKey Key() const = 0;
    // A new shape with the scale baked in, and the shape's centre in the collider's own
    // (unscaled) frame; nullptr when the collider has nothing to collide with.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale, Vector3& offset) const = 0;
    // Volume for the mass split of a compound body; 0 when it has no mass.
    virtual float Volume(Vector3 scale) const = 0;
    // Only convex shapes can be part of a moving body.
    virtual bool CanMove() const { return true; }

    // The physics layer's state of this collider.
    ColliderState& PhysicsState() { return state_; }
    const ColliderState& PhysicsState() const { return state_; }

  private:
    ColliderState state_;
};

}  // namespace engine
