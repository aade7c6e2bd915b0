#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/type_registry.h"

namespace engine {

class World;
class GameObject;
class Transform;

// Builds OBJECT data (see scene_loader.h) into a world without running any callback: objects in
// depth-first data order, their components and fields; then, in ResolveReferences, the local
// references and listeners of the file. Errors are logged naming the file and the object.
class ObjectBuilder final : public ReferenceScope {
  public:
    ObjectBuilder(World& world, std::string file);

    // One object and its children under parent; nullptr (logged) when data is not an object.
    // label names the object in messages until its name is known.
    GameObject* Build(const Json& data, Transform* parent,
                      const std::string& label = "the root object");
    void ResolveReferences();

    // Every object built, in data order.
    const std::vector<GameObject*>& created() const { return created_; }
    // Destroys what was built (after a failure half-way).
    void DestroyCreated();

    void Defer(std::function<void()> fn) override;
    Object* FindLocal(std::string_view id, std::string_view component, const ObjectWant& want,
                      std::string* error) override;

  private:
    GameObject* BuildObject(const Json& data, Transform* parent, const std::string& fallback,
                            int depth);
    void BuildComponent(GameObject* go, const Json& data, const std::string& owner);
    void RegisterId(const Json& id, Object* object, ReadContext& ctx);

    World& world_;
    std::string file_;
    std::vector<GameObject*> created_;
    std::vector<GameObject*> roots_;
    std::map<std::string, Object*, std::less<>> ids_;
    std::vector<std::function<void()>> deferred_;
};

// Reads a JSON file; nullopt with *error ("<file>: ...") when it is missing or malformed.
std::optional<Json> ReadJsonFile(const std::filesystem::path& full, const std::string& shown,
                                 std::string* error);

}  // namespace engine
