#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace engine {

class GameObject;
class Transform;

// A stored object tree (one OBJECT of the scene format, with its children) to build copies
// of at run time. Loaded and shared by the AssetDatabase.
class Template : public Object {
  public:
    Template(std::string file, nlohmann::json root);
    ~Template() override;

    // The file it came from, relative to the assets root, for messages.
    const std::string& file() const { return file_; }
    const nlohmann::json& root() const { return *root_; }
    std::string TypeName() const override { return "Template"; }

  private:
    std::string file_;
    // Held apart so that headers naming a template need not bring the JSON library.
    std::unique_ptr<const nlohmann::json> root_;
};

// Builds a copy into the current world, its internal references pointing at the copy and its
// assets shared, and runs Awake/OnEnable before returning. The root is named like the template's
// root with " (Clone)" behind, placed at the world position and rotation under parent, and keeps
// the template's scale. A missing template or world is logged and gives nullptr.
GameObject* Instantiate(const Ref<Template>& tpl, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// The same, keeping the template root's local pose under parent (nullptr: a root object).
GameObject* InstantiateUnder(const Ref<Template>& tpl, Transform* parent);

}  // namespace engine
