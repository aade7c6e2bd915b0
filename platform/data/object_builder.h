#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
class Template;

// Builds OBJECT data (see scene_loader.h) into a world without running any callback: objects in
// depth-first data order, their components and fields, template instances expanded where they
// stand; then, in ResolveReferences, the local references and listeners. Each file (the one built
// and every template instance) has its own ids. Errors are logged naming the file and the object.
class ObjectBuilder final : public ReferenceScope {
  public:
    ObjectBuilder(World& world, std::string file);
    ~ObjectBuilder() override;
    ObjectBuilder(const ObjectBuilder&) = delete;
    ObjectBuilder& operator=(const ObjectBuilder&) = delete;

    // One object and its children under parent; nullptr (logged) when data is not an object or
    // names a template that can't be used. label names the object in messages until its name is
    // known.
    GameObject* Build(const Json& data, Transform* parent,
                      const std::string& label = "the root object");
    void ResolveReferences();

    // Every object built, in data order.
    const std::vector<GameObject*>& created() const { return created_; }
    // Destroys what was built (after a failure half-way).
    void DestroyCreated();

    // The ids of the file itself (not those inside its template instances).
    void Defer(std::function<void()> fn) override;
    Object* FindLocal(std::string_view id, std::string_view component, const ObjectWant& want,
                      std::string* error) override;

  private:
    class Scope;
    struct Override;
    // What the entry that instantiates a template decides for the object it builds.
    struct RootSettings {
        std::optional<std::string> name;
        std::optional<bool> active;
        std::optional<bool> keep;  // dontDestroyOnLoad
    };

    GameObject* BuildObject(const Json& data, Transform* parent, const std::string& fallback,
                            int depth, Scope& scope, const RootSettings* root);
    GameObject* BuildInstance(const Json& data, Transform* parent, const std::string& fallback,
                              int depth, Scope& scope, const RootSettings* root);
    const Template* InstanceTemplate(const Json& value, ReadContext& ctx);
    std::vector<Override> ReadOverrides(const Json& value, ReadContext& ctx, Scope& scope);
    void ReportUnused(const std::vector<Override>& overrides, ReadContext& ctx);
    // The keys an object and a template instance read alike: the id, the object's own keys and
    // the children, built once the entry is read. False for any other key.
    bool ApplyEntryKey(GameObject* go, const std::string& key, const Json& v, ReadContext& ctx,
                       Scope& scope, bool& keep, const Json*& children);
    bool ApplyObjectKey(GameObject* go, const std::string& key, const Json& v, ReadContext& ctx,
                        bool& keep);
    void BuildChildren(const Json& children, GameObject* go, int depth, Scope& scope);
    void MatchOverrides(GameObject* go, bool instance_root);
    void BuildComponent(GameObject* go, const Json& data, const std::string& owner, Scope& scope);
    void ReadComponentFields(Component* c, const TypeInfo& info, const Json* fields,
                             ReadContext& ctx);

    World& world_;
    std::string file_;
    std::vector<GameObject*> created_;
    std::vector<GameObject*> roots_;
    std::vector<std::function<void()>> deferred_;
    // Scopes live until the builder goes: deferred resolutions hold them.
    std::vector<std::unique_ptr<Scope>> scopes_;
    // Files whose instances are being built, outermost first, the built file at the front.
    std::vector<std::string> chain_;
    // Overrides of the instances being built; see BuildInstance for their order.
    std::vector<Override*> overrides_;
};

// Reads a JSON file; nullopt with *error ("<file>: ...") when it is missing or malformed.
std::optional<Json> ReadJsonFile(const std::filesystem::path& full, const std::string& shown,
                                 std::string* error);

}  // namespace engine
