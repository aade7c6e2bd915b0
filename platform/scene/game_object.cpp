#include "platform/scene/game_object.h"

#include <typeinfo>

#include "platform/core/log.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world) {
    SetName(std::move(name));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    World* w = World::Current();
    if (!w) {
        Log::Error("GameObject::Create without a running engine");
        return nullptr;
    }
    return w->CreateObject(std::move(name));
}

void GameObject::SetActive(bool value) {
    if (destroying_ || active_self_ == value)
        return;
    active_self_ = value;
    Transform* p = transform_->parent();
    world_->Propagate(this, p ? p->gameObject()->ActiveInHierarchy() : true);
}

bool GameObject::SetTag(std::string_view tag) {
    if (!world_->project().IsTagDefined(tag)) {
        Log::Warning("Tag: " + std::string(tag) + " is not defined.");
        return false;
    }
    tag_ = std::string(tag);
    return true;
}

bool GameObject::CompareTag(std::string_view tag) const {
    return tag_ == tag && world_->project().IsTagDefined(tag);
}

void GameObject::SetLayer(int layer) {
    if (layer >= 0 && layer < 32)
        layer_ = layer;
}

std::string GameObject::RefusalFor(const Component& component) const {
    if (destroying_)
        return "AddComponent on destroyed object '" + name() + "'";
    // The first Transform passes, because transform_ is still null then.
    if (dynamic_cast<const Transform*>(&component) && transform_)
        return "'" + name() + "' already has a Transform";
    if (component.OnePerObject()) {
        for (const auto& c : components_) {
            const Component& held = *c;
            // Compares exact types, so a derived type doesn't clash with its base.
            if (!held.destroying_ && held.alive() && typeid(held) == typeid(component))
                return "'" + name() + "' already has a " + component.TypeName() +
                       " (one per object): the second is refused";
        }
    }
    return {};
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component)
        return nullptr;
    if (std::string refusal = RefusalFor(*component); !refusal.empty()) {
        Log::Error(refusal);
        return nullptr;
    }
    Component* c = component.get();
    components_.push_back(std::move(component));
    ForgetMatches();
    world_->AttachComponent(this, c);
    return c;
}

uint64_t GameObject::FindMatches(const std::type_info& type, bool (*is)(Component*)) const {
    uint64_t mask = 0;
    for (size_t i = 0; i < components_.size(); ++i)
        if (is(components_[i].get()))
            mask |= uint64_t{1} << i;
    matches_.push_back({&type, mask});
    return mask;
}

std::vector<Component*> GameObject::components() const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (!c->destroying_ && c->alive())
            out.push_back(c.get());
    return out;
}

}  // namespace engine
