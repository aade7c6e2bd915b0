#include "platform/scene/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

Transform* Transform::GetChild(size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

size_t Transform::GetSiblingIndex() const {
    // A root gets 0 whatever its place among the other roots.
    if (!parent_)
        return 0;
    auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!parent_)
        return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // The index counts in the list without this transform and is capped at its end. In [A, B, C],
    // moving A to 2 leaves [B, C] first and then gives [B, C, A].
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}

void Transform::SetAsLastSibling() {
    // The cast gives the largest size_t, which SetSiblingIndex caps to the end of the list.
    SetSiblingIndex(static_cast<size_t>(-1));
}

// A transform counts as its own child here; SetParent relies on that to refuse itself as parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor)
            return true;
    return false;
}

void Transform::DetachFromParent() {
    if (!parent_)
        return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    parent_ = nullptr;
    MarkWorldStale();
}

bool Transform::SetParent(Transform* parent, bool world_position_stays) {
    if (parent == parent_)
        return true;
    if (parent && parent->IsChildOf(this))
        return false;
    Vector3 p = position();
    Quaternion r = rotation();
    Vector3 s = LossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
    if (world_position_stays) {
        SetPositionAndRotation(p, r);
        Vector3 ps = parent ? parent->LossyScale() : Vector3(1);
        auto safe_div = [](float a, float b) { return b == 0 ? a : a / b; };
        local_scale_ = {safe_div(s.x, ps.x), safe_div(s.y, ps.y), safe_div(s.z, ps.z)};
    }
    MarkChanged();
    GameObject* go = gameObject();
    if (go && !go->destroying())
        go->world().Propagate(go, parent ? parent->gameObject()->ActiveInHierarchy() : true);
    return true;
}

Transform* Transform::Find(std::string_view path) const {
    if (path.empty())
        return nullptr;
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        // Without a slash, find gives npos and substr takes the whole rest as the last name.
        std::string_view part = path.substr(0, slash);
        Transform* next = nullptr;
        for (Transform* c : current->children_) {
            // The first match on each level is final: if two children are named "a" and just the
            // second has a "b", "a/b" finds nothing.
            if (!c->gameObject()->destroying() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::FindDeep(std::string_view name) {
    if (gameObject()->name() == name)
        return this;
    for (Transform* c : children_) {
        // Skips the whole subtree of a child being destroyed.
        if (c->gameObject()->destroying())
            continue;
        if (Transform* found = c->FindDeep(name))
            return found;
    }
    return nullptr;
}

void Transform::MarkWorldStale() {
    world_stale_ = true;
    for (Transform* c : children_)
        c->MarkWorldStale();
}

void Transform::MarkChanged() {
    ++version_;
    ++change_count_;
    world_stale_ = true;
    for (Transform* c : children_)
        c->MarkChanged();
}

Vector3 Transform::LocalEulerAngles() const {
    return math::EulerAngles(local_rotation_);
}

void Transform::SetLocalPosition(Vector3 p) {
    local_position_ = p;
    MarkChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
    local_rotation_ = math::Normalize(q);
    MarkChanged();
}
void Transform::SetLocalScale(Vector3 s) {
    local_scale_ = s;
    MarkChanged();
}
void Transform::SetLocalEulerAngles(Vector3 e) {
    SetLocalRotation(math::Euler(e));
}

Matrix4 Transform::LocalToWorldMatrix() const {
    if (world_stale_) {
        const Matrix4 local = glm::translate(Matrix4(1), local_position_) *
                              glm::mat4_cast(local_rotation_) *
                              glm::scale(Matrix4(1), local_scale_);
        world_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
        world_stale_ = false;
    }
    return world_;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(local_position_) : local_position_;
}

Quaternion Transform::rotation() const {
    return parent_ ? math::Normalize(parent_->rotation() * local_rotation_) : local_rotation_;
}

Vector3 Transform::EulerAngles() const {
    return math::EulerAngles(rotation());
}

Vector3 Transform::LossyScale() const {
    Vector3 s = local_scale_;
    for (const Transform* t = parent_; t; t = t->parent_)
        s *= t->local_scale_;
    return s;
}

void Transform::SetPosition(Vector3 p) {
    local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkChanged();
}

void Transform::SetRotation(Quaternion q) {
    q = math::Normalize(q);
    local_rotation_ = parent_ ? math::Normalize(glm::inverse(parent_->rotation()) * q) : q;
    MarkChanged();
}

void Transform::SetEulerAngles(Vector3 e) {
    SetRotation(math::Euler(e));
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::forward() const {
    return rotation() * Vector3(0, 0, 1);
}
Vector3 Transform::right() const {
    return rotation() * Vector3(1, 0, 0);
}
Vector3 Transform::up() const {
    return rotation() * Vector3(0, 1, 0);
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    return Vector3(LocalToWorldMatrix() * Vector4(p, 1));
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    return Vector3(WorldToLocalMatrix() * Vector4(p, 1));
}

Vector3 Transform::TransformVector(Vector3 v) const {
    return Vector3(LocalToWorldMatrix() * Vector4(v, 0));
}

Vector3 Transform::TransformDirection(Vector3 d) const {
    // Rotation alone, so unlike TransformVector it keeps the length.
    return rotation() * d;
}

Vector3 Transform::InverseTransformDirection(Vector3 d) const {
    return glm::inverse(rotation()) * d;
}

}  // namespace engine
