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
struct PhysicsOwner;
template <class T>
class TypeBuilder;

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

    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as the physics world has it (empty when it is not in
    // the world).
    Bounds bounds() const;
    // Whether the physics world holds a shape for it.
    bool inWorld() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<Collider>& t);

    // What the shape depends on; a change rebuilds it.
    struct ShapeKey {
        int kind = 0;
        std::array<float, 7> values{};
        uint64_t revision = 0;
        bool trigger = false;
        bool operator==(const ShapeKey&) const = default;
    };
    virtual ShapeKey Key() const = 0;
    // A new shape with the scale baked in, and the shape's centre in the collider's own
    // (unscaled) frame; nullptr when the collider has nothing to collide with.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale, Vector3& offset) const = 0;
    // Volume for the mass split of a compound body; 0 when it has no mass.
    virtual float Volume(Vector3 scale) const = 0;
    // Only convex shapes can be part of a moving body.
    virtual bool CanMove() const { return true; }

  private:
    friend class PhysicsWorld;

    // Physics world state.
    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;  // resolved attachment
    int child_index_ = -1;       // in the body's compound shape
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;  // static and trigger colliders
    std::unique_ptr<PhysicsOwner> owner_;
    Vector3 shape_offset_{0, 0, 0};
    // Pose relative to the body's transform frame (unscaled), and the scale baked in.
    Vector3 local_position_{0, 0, 0};
    Quaternion local_rotation_{1, 0, 0, 0};
    Vector3 baked_scale_{1, 1, 1};
    ShapeKey built_key_;
    uint64_t seen_version_ = ~0ull;
    bool dirty_ = true;
    bool warned_ = false;
};

}  // namespace engine
