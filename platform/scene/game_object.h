#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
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

    bool ActiveSelf() const { return active_self_; }
    bool ActiveInHierarchy() const { return active_in_hierarchy_; }
    // Runs the subtree's enable or disable callbacks before it returns.
    void SetActive(bool value);

    const std::string& tag() const { return tag_; }
    // An undefined tag is refused with a warning.
    bool SetTag(std::string_view tag);
    // False for another tag and for a tag the project does not define.
    bool CompareTag(std::string_view tag) const;
    int layer() const { return layer_; }
    void SetLayer(int layer);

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
    // Calls fn(T*) on each live component that is a T, in order, until it returns true; true
    // when one did. GetComponents without the list.
    template <class T, class Fn>
    bool ForEachComponent(Fn&& fn) const;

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
    template <class T>
    uint64_t MatchesOf() const;
    // The first lookup of a type: casts each component once and keeps the matches.
    uint64_t FindMatches(const std::type_info& type, bool (*is)(Component*)) const;
    // The list of components changed: every type's matches are found again.
    void ForgetMatches() { matches_.clear(); }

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
    // Which of the components (by index, up to 64) are of a type, found with one cast of each
    // when the type is first looked up: a cast per component per lookup compares type names
    // across libraries.
    struct TypeMatches {
        const std::type_info* type;
        uint64_t mask;
    };
    mutable std::vector<TypeMatches> matches_;
    static constexpr size_t kMatchBits = 64;
};

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponent(std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
    T* found = nullptr;
    ForEachComponent<T>([&](T* t) {
        found = t;
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&](T* t) {
        out.push_back(t);
        return false;
    });
    return out;
}

template <class T>
uint64_t GameObject::MatchesOf() const {
    for (const TypeMatches& m : matches_)
        if (m.type == &typeid(T))
            return m.mask;
    return FindMatches(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
}

template <class T, class Fn>
bool GameObject::ForEachComponent(Fn&& fn) const {
    auto live = [](const Component& c) { return !c.destroying_ && c.alive(); };
    if (components_.size() > kMatchBits) {
        for (const auto& c : components_)
            if (live(*c))
                if (auto* t = dynamic_cast<T*>(c.get()); t && fn(t))
                    return true;
        return false;
    }
    for (uint64_t mask = MatchesOf<T>(); mask; mask &= mask - 1) {
        Component* c = components_[static_cast<size_t>(__builtin_ctzll(mask))].get();
        if (!live(*c))
            continue;
        T* t;
        if constexpr (std::is_base_of_v<Component, T>)
            t = static_cast<T*>(c);
        else
            t = dynamic_cast<T*>(c);
        if (fn(t))
            return true;
    }
    return false;
}

template <class T, class Out>
void GameObject::CollectInChildren(bool include_inactive, bool first_only, Out& out) const {
    if (!include_inactive && !active_in_hierarchy_)
        return;
    if (ForEachComponent<T>([&](T* t) {
            out.push_back(t);
            return first_only;
        }))
        return;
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
        if (!include_inactive && !go->ActiveInHierarchy())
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
