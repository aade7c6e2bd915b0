#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace engine {

class World;
struct Scene;

// An object in the world: a name, a tag, a layer, an active flag, a transform and components.
class GameObject : public Object {
  public:
    ~GameObject() override;

    // A new active root object with an identity pose, in the current world.
    static GameObject* Create(std::string name = "GameObject");

    Transform* transform() const { return transform_; }
    World& world() const { return *world_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return active_self_; }
    bool activeInHierarchy() const { return active_in_hierarchy_; }
    // Runs the subtree's enable or disable callbacks before it returns.
    void SetActive(bool value);

    const std::string& tag() const { return tag_; }
    // An undefined tag is refused with a warning.
    bool set_tag(std::string_view tag);
    // False for another tag and for a tag the project does not define.
    bool CompareTag(std::string_view tag) const;
    int layer() const { return layer_; }
    void set_layer(int layer);

    template <class T>
    T* AddComponent();
    // Adds a component made elsewhere (the scene loader); Awake/OnEnable run when active.
    // Refused (none, and an error logged) for the reasons RefusalFor gives.
    Component* AddComponent(std::unique_ptr<Component> component);
    // Why this object can't take the component (it is being destroyed, it has a Transform, it
    // has a live one of that one-per-object type), or empty when it can.
    std::string RefusalFor(const Component& component) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Self first, then descendants depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
    // Self first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent(bool include_inactive = false) const;

    // Live components in order (the transform first).
    std::vector<Component*> components() const;
    bool destroying() const { return destroying_; }
    uint64_t sequence() const { return sequence_; }

    // Calls fn on this object and its descendants, root first, depth first.
    template <class Fn>
    void ForEachInHierarchy(Fn&& fn);

  private:
    friend class World;
    explicit GameObject(World& world, std::string name);

    template <class T, class Out>
    void CollectInChildren(bool include_inactive, bool first_only, Out& out) const;

    World* world_;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroying_ = false;
    bool dormant_ = false;  // made by a loader; callbacks wait for World::RunCreation
    bool kept_ = false;
    uint64_t sequence_ = 0;
};

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponent(std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->destroying_ || !c->alive())
            continue;
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroying_ || !c->alive())
            continue;
        if (auto* t = dynamic_cast<T*>(c.get()))
            out.push_back(t);
    }
    return out;
}

template <class T, class Out>
void GameObject::CollectInChildren(bool include_inactive, bool first_only, Out& out) const {
    if (!include_inactive && !active_in_hierarchy_)
        return;
    for (const auto& c : components_) {
        if (c->destroying_ || !c->alive())
            continue;
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (first_only)
                return;
        }
    }
    for (Transform* child : transform_->children()) {
        child->gameObject()->CollectInChildren<T>(include_inactive, first_only, out);
        if (first_only && !out.empty())
            return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool include_inactive) const {
    std::vector<T*> out;
    CollectInChildren<T>(include_inactive, true, out);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool include_inactive) const {
    std::vector<T*> out;
    CollectInChildren<T>(include_inactive, false, out);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool include_inactive) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        if (!include_inactive && !go->activeInHierarchy())
            continue;
        if (T* found = go->GetComponent<T>())
            return found;
    }
    return nullptr;
}

template <class Fn>
void GameObject::ForEachInHierarchy(Fn&& fn) {
    fn(*this);
    // Copy: the callback may change the child list.
    auto children = transform_->children();
    for (Transform* child : children)
        child->gameObject()->ForEachInHierarchy(fn);
}

// Component helpers that need GameObject.
template <class T>
T* Component::GetComponent() const {
    return game_object_ ? game_object_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool include_inactive) const {
    return game_object_ ? game_object_->GetComponentInChildren<T>(include_inactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool include_inactive) const {
    return game_object_ ? game_object_->GetComponentInParent<T>(include_inactive) : nullptr;
}

}  // namespace engine
