#pragma once

#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

// Position, rotation and scale of a game object, and its place in the hierarchy.
class Transform : public Component {
  public:
    bool IsBehaviour() const override { return false; }

    Transform* parent() const { return parent_; }
    Transform* root();
    size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const;
    const std::vector<Transform*>& children() const { return children_; }
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;

    // With world_position_stays the world pose is kept; otherwise the local values are.
    // Refuses a parent that is this transform or one of its descendants.
    bool SetParent(Transform* parent, bool world_position_stays = true);

    // Direct child by name, or a "a/b/c" path of child names; inactive children included.
    Transform* Find(std::string_view path) const;
    // First of this transform and its descendants (root first, depth first) named `name`.
    Transform* FindDeep(std::string_view name);

    Vector3 LocalPosition() const { return local_position_; }
    Quaternion LocalRotation() const { return local_rotation_; }
    Vector3 LocalScale() const { return local_scale_; }
    Vector3 LocalEulerAngles() const;
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 e);

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 EulerAngles() const;
    Vector3 LossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 e);
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    // Rotated and scaled, without translation.
    Vector3 TransformVector(Vector3 v) const;
    Vector3 TransformDirection(Vector3 d) const;
    Vector3 InverseTransformDirection(Vector3 d) const;

    // Bumped on every change to this transform or an ancestor; other layers compare it.
    uint64_t version() const { return version_; }
    // Bumped on every change to any transform, so that a layer can tell that none changed.
    static uint64_t ChangeCount() { return change_count_; }

  private:
    friend class GameObject;
    friend class World;
    void DetachFromParent();
    void MarkChanged();
    // The world matrix changes with this transform and every ancestor: it is kept until then.
    void MarkWorldStale();

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 local_position_{0, 0, 0};
    Quaternion local_rotation_{1, 0, 0, 0};
    Vector3 local_scale_{1, 1, 1};
    uint64_t version_ = 0;
    mutable Matrix4 world_{1};
    mutable bool world_stale_ = true;
    static inline uint64_t change_count_ = 0;
};

}  // namespace engine
