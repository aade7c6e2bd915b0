#include "platform/data/object_builder.h"

#include <exception>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/world.h"

namespace engine {

std::optional<Json> ReadJsonFile(const std::filesystem::path& full, const std::string& shown,
                                 std::string* error) {
    std::string read_error;
    std::optional<std::string> bytes = ReadFileBytes(full, &read_error);
    if (!bytes) {
        *error = shown + ": the file can't be read (" + read_error + ")";
        return std::nullopt;
    }
    try {
        return Json::parse(*bytes, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::exception& e) {
        *error = shown + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
}

ObjectBuilder::ObjectBuilder(World& world, std::string file)
    : world_(world), file_(std::move(file)) {}

GameObject* ObjectBuilder::Build(const Json& data, Transform* parent, const std::string& label) {
    return BuildObject(data, parent, label, 0);
}

void ObjectBuilder::Defer(std::function<void()> fn) {
    deferred_.push_back(std::move(fn));
}

void ObjectBuilder::ResolveReferences() {
    // Index loop: a resolution may defer more work.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        auto fn = std::move(deferred_[i]);
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(file_ + ": while resolving references: " + e.what());
        }
    }
    deferred_.clear();
}

void ObjectBuilder::DestroyCreated() {
    for (GameObject* root : roots_)
        if (root->alive())
            world_.Destroy(root);
    roots_.clear();
    created_.clear();
    deferred_.clear();
}

namespace {
// Deeper hierarchies are refused rather than risking the stack on a damaged file.
constexpr int kMaxDepth = 200;
}  // namespace

GameObject* ObjectBuilder::BuildObject(const Json& data, Transform* parent,
                                       const std::string& fallback, int depth) {
    if (depth > kMaxDepth) {
        Log::Error(file_ + ": " + fallback + ": objects are nested more than " +
                   std::to_string(kMaxDepth) + " deep; the rest is left out");
        return nullptr;
    }
    if (!data.is_object()) {
        Log::Error(file_ + ": " + fallback + ": expected an object {\"name\": ..}, " +
                   DescribeJson(data));
        return nullptr;
    }
    std::string name = "GameObject";
    if (auto n = data.find("name"); n != data.end()) {
        if (n->is_string())
            name = n->get<std::string>();
        else
            Log::Error(file_ + ": " + fallback + ", field 'name': expected a string, " +
                       DescribeJson(*n));
    }
    ReadContext ctx(file_, "object '" + name + "'", this);

    bool active = true;
    if (auto a = data.find("active"); a != data.end()) {
        auto scope = ctx.Enter("active");
        FieldCodec<bool>::Read(*a, active, ctx);
    }
    if (parent && !parent->alive())
        parent = nullptr;
    GameObject* go = world_.CreateDormant(name, parent, active);
    created_.push_back(go);
    if (!parent)
        roots_.push_back(go);
    Transform* t = go->transform();

    bool keep = false;
    const Json* components = nullptr;
    const Json* children = nullptr;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        auto scope = ctx.Enter(key);
        if (key == "name" || key == "active") {
            continue;
        } else if (key == "id") {
            RegisterId(v, go, ctx);
        } else if (key == "tag") {
            std::string tag;
            if (!FieldCodec<std::string>::Read(v, tag, ctx))
                continue;
            if (!world_.project().IsTagDefined(tag))
                ctx.Error("tag '" + tag + "' is not defined in the project");
            else
                go->set_tag(tag);
        } else if (key == "layer") {
            if (v.is_string()) {
                const int layer = world_.project().NameToLayer(v.get<std::string>());
                if (layer < 0)
                    ctx.Error("layer '" + v.get<std::string>() + "' is not defined in the project");
                else
                    go->set_layer(layer);
            } else if (v.is_number()) {
                int layer = 0;
                if (!FieldCodec<int>::Read(v, layer, ctx))
                    continue;
                if (layer < 0 || layer > 31)
                    ctx.Error("layer " + std::to_string(layer) + " is outside 0..31");
                else
                    go->set_layer(layer);
            } else {
                ctx.Error("expected a layer name or number, " + DescribeJson(v));
            }
        } else if (key == "position") {
            Vector3 p{0, 0, 0};
            if (FieldCodec<Vector3>::Read(v, p, ctx))
                t->setLocalPosition(p);
        } else if (key == "rotation") {
            Quaternion q = math::Identity();
            if (FieldCodec<Quaternion>::Read(v, q, ctx))
                t->setLocalRotation(q);
        } else if (key == "scale") {
            Vector3 s{1, 1, 1};
            if (FieldCodec<Vector3>::Read(v, s, ctx))
                t->setLocalScale(s);
        } else if (key == "dontDestroyOnLoad") {
            if (!FieldCodec<bool>::Read(v, keep, ctx))
                continue;
            if (keep && parent) {
                ctx.Error("only root objects can be kept across scene loads");
                keep = false;
            }
        } else if (key == "components") {
            if (v.is_array())
                components = &v;
            else
                ctx.Error("expected an array of components, " + DescribeJson(v));
        } else if (key == "children") {
            if (v.is_array())
                children = &v;
            else
                ctx.Error("expected an array of objects, " + DescribeJson(v));
        } else {
            ctx.Error("no such field in an object");
        }
    }

    if (components) {
        for (size_t i = 0; i < components->size(); ++i)
            BuildComponent(go, (*components)[i], "components[" + std::to_string(i) + "]");
    }
    if (children) {
        for (size_t i = 0; i < children->size(); ++i)
            BuildObject((*children)[i], t,
                        "object '" + name + "', children[" + std::to_string(i) + "]", depth + 1);
    }
    if (keep)
        world_.DontDestroyOnLoad(go);
    return go;
}

void ObjectBuilder::BuildComponent(GameObject* go, const Json& data, const std::string& where) {
    ReadContext ctx(file_, "object '" + go->name() + "'", this);
    auto scope = ctx.Enter(where);
    if (!data.is_object()) {
        ctx.Error("expected a component {\"type\": .., \"fields\": ..}, " + DescribeJson(data));
        return;
    }
    auto type_it = data.find("type");
    if (type_it == data.end() || !type_it->is_string()) {
        ctx.Error("a component needs \"type\": a registered component name, " +
                  (type_it == data.end() ? std::string("got none") : DescribeJson(*type_it)));
        return;
    }
    const std::string type = type_it->get<std::string>();
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info) {
        if (type == "Transform")
            ctx.Error("the Transform is built in: set position, rotation and scale on the object");
        else
            ctx.Error("unknown component type '" + type + "'");
        return;
    }
    if (info->kind != TypeKind::Component) {
        ctx.Error("'" + type + "' is " + (info->kind == TypeKind::Asset ? "an " : "a ") +
                  TypeKindName(info->kind) + " type, not a component");
        return;
    }
    std::unique_ptr<Component> component;
    try {
        std::unique_ptr<Object> made = info->factory();
        if (auto* c = dynamic_cast<Component*>(made.get())) {
            made.release();
            component.reset(c);
        }
    } catch (const std::exception& e) {
        ctx.Error("making a " + type + " failed: " + e.what());
        return;
    }
    if (!component) {
        ctx.Error("the factory of '" + type + "' made no component");
        return;
    }
    Component* c = go->AddComponent(std::move(component));
    if (!c)
        return;

    // From here on messages name the component rather than its place in the list.
    ReadContext cctx(file_, "object '" + go->name() + "'", this);
    cctx.set_type("component " + type);
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type")
            continue;
        if (key == "fields") {
            info->table->ReadFields(info->instance_of(c), it.value(), cctx, type);
            continue;
        }
        auto field = cctx.Enter(key);
        if (key == "id") {
            RegisterId(it.value(), c, cctx);
        } else if (key == "enabled") {
            bool enabled = true;
            if (FieldCodec<bool>::Read(it.value(), enabled, cctx))
                c->set_enabled(enabled);
        } else {
            cctx.Error("no such key in a component (expected type, id, enabled, fields)");
        }
    }
}

void ObjectBuilder::RegisterId(const Json& id, Object* object, ReadContext& ctx) {
    std::string text;
    if (!FieldCodec<std::string>::Read(id, text, ctx))
        return;
    if (text.empty()) {
        ctx.Error("an id can't be empty");
        return;
    }
    if (!ids_.emplace(text, object).second)
        ctx.Error("id '" + text + "' is used twice in this file; the first keeps it");
}

Object* ObjectBuilder::FindLocal(std::string_view id, std::string_view component,
                                 const ObjectWant& want, std::string* error) {
    auto it = ids_.find(id);
    if (it == ids_.end() || !it->second->alive()) {
        *error = "no object or component has the id '" + std::string(id) + "' in this file";
        return nullptr;
    }
    Object* o = it->second;
    auto* go = dynamic_cast<GameObject*>(o);
    if (!component.empty()) {
        if (!go)
            go = static_cast<Component*>(o)->gameObject();
        for (Component* c : go->components()) {
            if (TypeRegistry::NameOf(*c) != component)
                continue;
            if (Object* r = want.cast(c))
                return r;
            *error = "the " + std::string(component) + " of object '" + go->name() + "' is not a " +
                     want.type_name;
            return nullptr;
        }
        *error = "object '" + go->name() + "' (id '" + std::string(id) + "') has no " +
                 std::string(component);
        return nullptr;
    }
    if (!go) {
        if (Object* r = want.cast(o))
            return r;
        auto* c = static_cast<Component*>(o);
        if (Object* r = want.cast(c->gameObject()))
            return r;
        *error = "id '" + std::string(id) + "' names a " + TypeRegistry::NameOf(*c) + ", not a " +
                 want.type_name;
        return nullptr;
    }
    if (Object* r = want.cast(go))
        return r;
    for (Component* c : go->components())
        if (Object* r = want.cast(c))
            return r;
    *error = "object '" + go->name() + "' (id '" + std::string(id) + "') has no " + want.type_name;
    return nullptr;
}

}  // namespace engine
