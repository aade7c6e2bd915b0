#include "platform/data/template.h"

#include <exception>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/data/object_builder.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {

Template::Template(std::string file, nlohmann::json root)
    : file_(std::move(file)), root_(std::make_unique<const nlohmann::json>(std::move(root))) {
    auto name = root_->find("name");
    SetName(name != root_->end() && name->is_string()
                ? name->get<std::string>()
                : std::filesystem::path(file_).stem().string());
}

Template::~Template() = default;

namespace {

// Builds the copy; pose(root) places it before any callback runs.
template <class Place>
GameObject* Build(const Ref<Template>& tpl, Transform* parent, Place&& place) {
    Template* t = tpl.get();
    if (!t) {
        Log::Error("Instantiate: the template is missing or was unloaded");
        return nullptr;
    }
    World* world =
        parent && parent->gameObject() ? &parent->gameObject()->world() : World::Current();
    if (!world) {
        Log::Error("Instantiate " + t->file() + ": no world is running");
        return nullptr;
    }
    if (parent && (!parent->alive() || parent->gameObject()->destroying())) {
        Log::Error("Instantiate " + t->file() + ": the parent is destroyed");
        return nullptr;
    }
    ObjectBuilder builder(*world, t->file());
    try {
        GameObject* root = builder.Build(t->root(), parent);
        if (!root)
            return nullptr;
        root->SetName(root->name() + " (Clone)");
        place(*root->transform());
        builder.ResolveReferences();
    } catch (const std::exception& e) {
        Log::Error("Instantiate " + t->file() + " failed: " + e.what());
        builder.DestroyCreated();
        return nullptr;
    }
    std::vector<GameObject*> created = builder.created();
    world->RunCreation(created);
    return created.front();
}

}  // namespace

GameObject* Instantiate(const Ref<Template>& tpl, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return Build(tpl, parent, [&](Transform& t) { t.SetPositionAndRotation(position, rotation); });
}

GameObject* InstantiateUnder(const Ref<Template>& tpl, Transform* parent) {
    return Build(tpl, parent, [](Transform&) {});
}

}  // namespace engine
