#include "platform/scene/game_object.h"

#include "platform/core/log.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world) {
    set_name(std::move(name));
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
    world_->Propagate(this, p ? p->gameObject()->activeInHierarchy() : true);
}

bool GameObject::set_tag(std::string_view tag) {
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

void GameObject::set_layer(int layer) {
    if (layer >= 0 && layer < 32)
        layer_ = layer;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component)
        return nullptr;
    if (destroying_) {
        Log::Error("AddComponent on destroyed object '" + name() + "'");
        return nullptr;
    }
    Component* c = component.get();
    if (dynamic_cast<Transform*>(c) && transform_) {
        Log::Error("'" + name() + "' already has a Transform");
        return nullptr;
    }
    components_.push_back(std::move(component));
    world_->AttachComponent(this, c);
    return c;
}

std::vector<Component*> GameObject::components() const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (!c->destroying_ && c->alive())
            out.push_back(c.get());
    return out;
}

}  // namespace engine
