#include "platform/data/object_builder.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/core/files.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/data/asset_database.h"
#include "platform/data/template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/world.h"

namespace engine {

// Both failures return nullopt with *error starting with the shown name; on success *error is left
// untouched.
std::optional<Json> ReadJsonFile(const std::filesystem::path& full, const std::string& shown,
                                 std::string* error) {
    std::string read_error;
    std::optional<std::string> bytes = ReadFileBytes(full, &read_error);
    if (!bytes) {
        *error = shown + ": the file can't be read (" + read_error + ")";
        return std::nullopt;
    }
    std::string parse_error;
    std::optional<Json> doc = ParseJson(*bytes, /*allow_comments=*/true, &parse_error);
    if (!doc)
        *error = shown + ": not valid JSON: " + parse_error;
    return doc;
}

// The ids of one file: the file being built, or one template instance inside it.
class ObjectBuilder::Scope final : public ReferenceScope {
  public:
    Scope(ObjectBuilder& builder, std::string file) : builder_(builder), file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    // Goes to the builder's one queue, so references from the file and from its template instances
    // are resolved together, in the order they were asked for.
    void Defer(std::function<void()> fn) override { builder_.deferred_.push_back(std::move(fn)); }
    Object* FindLocal(std::string_view id, std::string_view component, const ObjectWant& want,
                      std::string* error) override;
    void Register(const Json& id, Object* object, ReadContext& ctx);

  private:
    ObjectBuilder& builder_;
    std::string file_;
    // These are raw pointers, so FindLocal checks alive() before it hands one out. std::less<>
    // allows a search by string_view without making a string.
    std::map<std::string, Object*, std::less<>> ids_;
};

// Field values an instance entry sets on one component of the instance. It follows the objects
// as they are built, so the values are read once, in place of the template's.
struct ObjectBuilder::Override {
    std::vector<std::string> path;  // child names below the instance root
    std::string path_text;
    const TypeInfo* type = nullptr;
    // Points into the entry's JSON, which has to outlive the build of the instance.
    const Json* fields = nullptr;
    Scope* scope = nullptr;  // of the file that wrote it: its references resolve there
    size_t index = 0;        // in the entry's list
    GameObject* root = nullptr;
    GameObject* at = nullptr;  // the deepest object of the path found so far
    size_t matched = 0;        // names of the path found
    // Set by the first component that takes the override. A second component of the same type on
    // that object doesn't get it, and ReportUnused logs the overrides where this is still false.
    bool applied = false;

    // An empty path is found as soon as the root exists, because matched and path.size() are both
    // 0.
    bool found() const { return at && matched == path.size(); }
};

namespace {

// Deeper hierarchies are refused rather than risking the stack on a damaged file.
constexpr int kMaxDepth = 200;
// Templates inside templates, counting the file built.
constexpr size_t kMaxTemplateNesting = 16;

// Runs f on the way out of the block, early returns and exceptions included.
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : separator) + p;
    return out;
}

// An entry's "name", when it has one that is a string; any other is logged.
std::optional<std::string> ReadName(const Json& data, const std::string& file,
                                    const std::string& fallback) {
    auto n = data.find("name");
    if (n == data.end())
        return std::nullopt;
    if (n->is_string())
        return n->get<std::string>();
    Log::Error(file + ": " + fallback + ", field 'name': expected a string, " + DescribeJson(*n));
    return std::nullopt;
}

}  // namespace

ObjectBuilder::ObjectBuilder(World& world, std::string file)
    : world_(world), file_(std::move(file)) {
    // The front scope holds the file's own ids for as long as the builder lives. The chain starts
    // with the file too, so a template that leads back to it is caught as a cycle.
    scopes_.push_back(std::make_unique<Scope>(*this, file_));
    chain_.push_back(file_);
}

// Defined here because destroying scopes_ needs the complete Scope type.
ObjectBuilder::~ObjectBuilder() = default;

// One builder may build several roots: they share the front scope, so they can refer to one
// another by id once ResolveReferences runs. Returns nullptr when the object itself is refused.
GameObject* ObjectBuilder::Build(const Json& data, Transform* parent, const std::string& label) {
    return BuildObject(data, parent, label, 0, *scopes_.front(), nullptr);
}

void ObjectBuilder::Defer(std::function<void()> fn) {
    deferred_.push_back(std::move(fn));
}

// Sees the ids of the file itself; those written inside a template belong to the scope of that
// instance and are not found here.
Object* ObjectBuilder::FindLocal(std::string_view id, std::string_view component,
                                 const ObjectWant& want, std::string* error) {
    return scopes_.front()->FindLocal(id, component, want, error);
}

void ObjectBuilder::ResolveReferences() {
    // Index loop: a resolution may defer more work.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        // Moved out first: fn may push to deferred_, and a reallocation would otherwise move the
        // function while it runs.
        auto fn = std::move(deferred_[i]);
        // A resolution that throws is logged, and the remaining ones still run.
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
    // The queued functions write through pointers into component fields, so they must not run once
    // the objects are destroyed.
    deferred_.clear();
}

GameObject* ObjectBuilder::BuildObject(const Json& data, Transform* parent,
                                       const std::string& fallback, int depth, Scope& scope,
                                       const RootSettings* root) {
    const std::string& file = scope.file();
    if (depth > kMaxDepth) {
        Log::Error(file + ": " + fallback + ": objects are nested more than " +
                   std::to_string(kMaxDepth) + " deep; the rest is left out");
        return nullptr;
    }
    if (!data.is_object()) {
        Log::Error(file + ": " + fallback + ": expected an object {\"name\": ..}, " +
                   DescribeJson(data));
        return nullptr;
    }
    if (data.contains("template"))
        return BuildInstance(data, parent, fallback, depth, scope, root);

    std::string name = ReadName(data, file, fallback).value_or("GameObject");
    if (root && root->name)
        name = *root->name;
    ReadContext ctx(file, "object '" + name + "'", &scope);

    bool active = true;
    if (auto a = data.find("active"); a != data.end()) {
        auto field = ctx.Enter("active");
        FieldCodec<bool>::Read(*a, active, ctx);
    }
    if (root && root->active)
        active = *root->active;
    if (parent && !parent->alive())
        parent = nullptr;
    GameObject* go = world_.CreateDormant(name, parent, active);
    created_.push_back(go);
    if (!parent)
        roots_.push_back(go);
    MatchOverrides(go, root != nullptr);

    bool keep = false;
    const Json* components = nullptr;
    const Json* children = nullptr;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        auto field = ctx.Enter(key);
        if (key == "name" || key == "active") {
            continue;
        } else if (ApplyEntryKey(go, key, v, ctx, scope, keep, children)) {
            continue;
        } else if (key == "components") {
            if (v.is_array())
                components = &v;
            else
                ctx.Error("expected an array of components, " + DescribeJson(v));
        } else {
            ctx.Error("no such field in an object");
        }
    }

    if (components) {
        for (size_t i = 0; i < components->size(); ++i)
            BuildComponent(go, (*components)[i], "components[" + std::to_string(i) + "]", scope);
    }
    if (children)
        BuildChildren(*children, go, depth, scope);
    if (root && root->keep)
        keep = *root->keep;
    if (keep)
        world_.DontDestroyOnLoad(go);
    return go;
}

GameObject* ObjectBuilder::BuildInstance(const Json& data, Transform* parent,
                                         const std::string& fallback, int depth, Scope& scope,
                                         const RootSettings* root) {
    const std::string& file = scope.file();
    const std::optional<std::string> name = ReadName(data, file, fallback);
    ReadContext ctx(file, name ? "object '" + *name + "'" : fallback, &scope);
    const Template* tpl = InstanceTemplate(*data.find("template"), ctx);
    if (!tpl)
        return nullptr;

    // An outer entry that instantiates this one decides first.
    RootSettings settings;
    settings.name = root && root->name ? root->name : name;
    if (auto a = data.find("active"); a != data.end()) {
        auto field = ctx.Enter("active");
        bool active = true;
        if (FieldCodec<bool>::Read(*a, active, ctx))
            settings.active = active;
    }
    if (root && root->active)
        settings.active = root->active;
    if (auto k = data.find("dontDestroyOnLoad"); k != data.end()) {
        auto field = ctx.Enter("dontDestroyOnLoad");
        bool keep = false;
        if (FieldCodec<bool>::Read(*k, keep, ctx)) {
            if (keep && parent)
                ctx.Error("only root objects can be kept across scene loads");
            settings.keep = keep && !parent;
        }
    }
    if (root && root->keep)
        settings.keep = root->keep;

    std::vector<Override> overrides;
    if (auto o = data.find("overrides"); o != data.end())
        overrides = ReadOverrides(*o, ctx, scope);
    // Earlier in overrides_ wins: outer instances over inner ones, later entries over earlier.
    for (auto it = overrides.rbegin(); it != overrides.rend(); ++it)
        overrides_.push_back(&*it);
    chain_.push_back(tpl->file());
    OnExit restore{[this, n = overrides.size()] {
        overrides_.resize(overrides_.size() - n);
        chain_.pop_back();
    }};

    scopes_.push_back(std::make_unique<Scope>(*this, tpl->file()));
    GameObject* go =
        BuildObject(tpl->root(), parent, "the root object", depth, *scopes_.back(), &settings);
    if (!go)
        return nullptr;

    // The entry's own keys, read against this file, after the template's.
    ReadContext own(file, "object '" + go->name() + "'", &scope);
    bool unused = false;  // dontDestroyOnLoad was read before the build
    const Json* children = nullptr;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        auto field = own.Enter(key);
        if (key == "template" || key == "name" || key == "active" || key == "overrides" ||
            key == "dontDestroyOnLoad") {
            continue;
        } else if (ApplyEntryKey(go, key, v, own, scope, unused, children)) {
            continue;
        } else if (key == "components") {
            own.Error("a template instance lists no components: set fields through \"overrides\"");
        } else {
            own.Error("no such field in a template instance");
        }
    }
    if (children)
        BuildChildren(*children, go, depth, scope);
    ReportUnused(overrides, own);
    return go;
}

// The cycle and nesting checks come before the load, so a template refused by them is not
// requested from the database.
const Template* ObjectBuilder::InstanceTemplate(const Json& value, ReadContext& ctx) {
    auto field = ctx.Enter("template");
    if (!value.is_string()) {
        ctx.Error("expected a template path, " + DescribeJson(value) + "; the object is left out");
        return nullptr;
    }
    std::string why;
    const std::string key = AssetDatabase::NormalPath(value.get<std::string>(), &why);
    if (key.empty()) {
        ctx.Error(why + "; the object is left out");
        return nullptr;
    }
    // With a chain Garage -> Truck -> Wheel, a Wheel that asks for Truck is refused here.
    if (std::find(chain_.begin(), chain_.end(), key) != chain_.end()) {
        ctx.Error("template '" + key + "' includes itself (" + Joined(chain_, " -> ") + " -> " +
                  key + "); the object is left out");
        return nullptr;
    }
    // The chain counts the file being built, so a limit of 16 leaves room for 15 templates below
    // it; hence the minus one in the message.
    if (chain_.size() >= kMaxTemplateNesting) {
        ctx.Error("templates are nested more than " + std::to_string(kMaxTemplateNesting - 1) +
                  " deep (" + Joined(chain_, " -> ") + "); the object is left out");
        return nullptr;
    }
    AssetDatabase* db = ctx.assets();
    if (!db) {
        ctx.Error("no asset database is open to load template '" + key +
                  "'; the object is left out");
        return nullptr;
    }
    Ref<Template> tpl = db->LoadTemplate(key);
    if (!tpl) {
        ctx.Error("template '" + key + "' could not be loaded; the object is left out");
        return nullptr;
    }
    return tpl.get();
}

// Collects the usable entries and drops those with a bad or missing part. A bad value doesn't stop
// the reading of the entry's other keys, so its problems are logged in one go.
std::vector<ObjectBuilder::Override> ObjectBuilder::ReadOverrides(const Json& value,
                                                                  ReadContext& ctx, Scope& scope) {
    std::vector<Override> out;
    auto field = ctx.Enter("overrides");
    if (!value.is_array()) {
        ctx.Error("expected an array of {\"path\", \"component\", \"fields\"}, " +
                  DescribeJson(value));
        return out;
    }
    for (size_t i = 0; i < value.size(); ++i) {
        auto index = ctx.EnterIndex(i);
        const Json& entry = value[i];
        if (!entry.is_object()) {
            ctx.Error("expected an override {\"path\", \"component\", \"fields\"}, " +
                      DescribeJson(entry));
            continue;
        }
        Override o;
        // The place in the JSON list, which can differ from the place in out: when entry 1 is
        // dropped, entry 2 sits at out[1] but is still reported with index 2.
        o.index = i;
        o.scope = &scope;
        bool ok = true;
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            auto in_key = ctx.Enter(key);
            if (key == "path") {
                if (!v.is_string()) {
                    ctx.Error("expected a path of child names \"Body/Wheel\", " + DescribeJson(v));
                    ok = false;
                    continue;
                }
                o.path_text = v.get<std::string>();
                // For "Body/Wheel" the first turn finds the slash at 4, takes characters 0 to 3
                // and moves from to 5; the second finds no slash, takes the rest and stops. An
                // empty text adds no names and so means the instance root.
                for (size_t from = 0; !o.path_text.empty();) {
                    const size_t slash = o.path_text.find('/', from);
                    // Without a slash the count is npos - from, which substr trims to the end of
                    // the text.
                    o.path.push_back(o.path_text.substr(from, slash - from));
                    if (slash == std::string::npos)
                        break;
                    from = slash + 1;
                }
            } else if (key == "component") {
                const TypeInfo* info =
                    v.is_string() ? TypeRegistry::Find(v.get<std::string>()) : nullptr;
                if (!v.is_string())
                    ctx.Error("expected a component type name, " + DescribeJson(v));
                else if (!info)
                    ctx.Error("unknown component type '" + v.get<std::string>() + "'");
                else if (info->kind != TypeKind::Component)
                    ctx.Error("'" + info->name + "' is not a component type");
                else
                    o.type = info;
                ok = ok && o.type;
            } else if (key == "fields") {
                if (v.is_object())
                    o.fields = &v;
                else
                    ctx.Error("expected an object of fields, " + DescribeJson(v));
                ok = ok && o.fields;
            } else {
                // An unknown key is logged, but the entry is still used.
                ctx.Error("no such key in an override (expected path, component, fields)");
            }
        }
        // Covers keys that are absent. It is skipped when a bad value has already been logged,
        // which would give a second message for the same entry.
        if (ok && (!o.type || !o.fields)) {
            ctx.Error(std::string("an override needs ") +
                      (o.type ? "\"fields\"" : "\"component\": a component type name"));
            ok = false;
        }
        if (ok)
            out.push_back(std::move(o));
    }
    return out;
}

// found() tells the two causes apart: the path stopped short, or it led to an object where no
// component took the override. In the second case at is set, so its name can be read.
void ObjectBuilder::ReportUnused(const std::vector<Override>& overrides, ReadContext& ctx) {
    for (const Override& o : overrides) {
        if (o.applied)
            continue;
        auto field = ctx.Enter("overrides");
        auto index = ctx.EnterIndex(o.index);
        if (!o.found())
            ctx.Error("the instance has no object at path '" + o.path_text + "'");
        else
            ctx.Error("object '" + o.at->name() + "' (path '" + o.path_text + "') has no " +
                      o.type->name);
    }
}

bool ObjectBuilder::ApplyEntryKey(GameObject* go, const std::string& key, const Json& v,
                                  ReadContext& ctx, Scope& scope, bool& keep,
                                  const Json*& children) {
    if (key == "id") {
        scope.Register(v, go, ctx);
        return true;
    }
    if (key == "children") {
        if (v.is_array())
            children = &v;
        else
            ctx.Error("expected an array of objects, " + DescribeJson(v));
        return true;
    }
    return ApplyObjectKey(go, key, v, ctx, keep);
}

bool ObjectBuilder::ApplyObjectKey(GameObject* go, const std::string& key, const Json& v,
                                   ReadContext& ctx, bool& keep) {
    Transform* t = go->transform();
    if (key == "tag") {
        std::string tag;
        if (!FieldCodec<std::string>::Read(v, tag, ctx))
            return true;
        if (!world_.project().IsTagDefined(tag))
            ctx.Error("tag '" + tag + "' is not defined in the project");
        else
            go->SetTag(tag);
    } else if (key == "layer") {
        if (v.is_string()) {
            const int layer = world_.project().NameToLayer(v.get<std::string>());
            if (layer < 0)
                ctx.Error("layer '" + v.get<std::string>() + "' is not defined in the project");
            else
                go->SetLayer(layer);
        } else if (v.is_number()) {
            int layer = 0;
            if (!FieldCodec<int>::Read(v, layer, ctx))
                return true;
            if (layer < 0 || layer > 31)
                ctx.Error("layer " + std::to_string(layer) + " is outside 0..31");
            else
                go->SetLayer(layer);
        } else {
            ctx.Error("expected a layer name or number, " + DescribeJson(v));
        }
    } else if (key == "position") {
        Vector3 p{0, 0, 0};
        if (FieldCodec<Vector3>::Read(v, p, ctx))
            t->SetLocalPosition(p);
    } else if (key == "rotation") {
        Quaternion q = math::Identity();
        if (FieldCodec<Quaternion>::Read(v, q, ctx))
            t->SetLocalRotation(q);
    } else if (key == "scale") {
        Vector3 s{1, 1, 1};
        if (FieldCodec<Vector3>::Read(v, s, ctx))
            t->SetLocalScale(s);
    } else if (key == "dontDestroyOnLoad") {
        bool value = false;
        if (!FieldCodec<bool>::Read(v, value, ctx))
            return true;
        if (value && t->parent()) {
            ctx.Error("only root objects can be kept across scene loads");
            value = false;
        }
        keep = value;
    } else {
        return false;
    }
    return true;
}

// Passes nullptr for root, which marks the children as ordinary objects. A child that is refused
// doesn't stop its siblings. The label with the list index identifies a child in messages logged
// before its own name is known.
void ObjectBuilder::BuildChildren(const Json& children, GameObject* go, int depth, Scope& scope) {
    for (size_t i = 0; i < children.size(); ++i)
        BuildObject(children[i], go->transform(),
                    "object '" + go->name() + "', children[" + std::to_string(i) + "]", depth + 1,
                    scope, nullptr);
}

// Runs once for each new object, parents before children, and moves a pending override at most one
// step along its path. For Body/Wheel, the instance root sets at with matched 0, its child Body
// raises matched to 1, and a Wheel under that Body raises it to 2, which completes the path.
void ObjectBuilder::MatchOverrides(GameObject* go, bool instance_root) {
    Transform* parent = go->transform()->parent();
    GameObject* above = parent ? parent->gameObject() : nullptr;
    for (Override* o : overrides_) {
        if (!o->at) {
            // Only the overrides of the instances whose root this is still wait for one.
            if (instance_root)
                o->root = o->at = go;
        } else if (above && o->at == above && o->matched < o->path.size() &&
                   o->path[o->matched] == go->name()) {
            // The first child of that name, as Transform::Find takes it.
            o->at = go;
            // There is no way back: if the first Body has no Wheel, a second Body is not tried and
            // the override is reported as unused.
            ++o->matched;
        }
    }
}

void ObjectBuilder::BuildComponent(GameObject* go, const Json& data, const std::string& where,
                                   Scope& scope) {
    const std::string& file = scope.file();
    ReadContext ctx(file, "object '" + go->name() + "'", &scope);
    auto field = ctx.Enter(where);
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
    if (std::string refusal = go->RefusalFor(*component); !refusal.empty()) {
        ctx.Error(refusal);
        return;
    }
    Component* c = go->AddComponent(std::move(component));
    if (!c)
        return;

    // From here on messages name the component rather than its place in the list.
    ReadContext cctx(file, "object '" + go->name() + "'", &scope);
    cctx.SetType("component " + type);
    const Json* fields = nullptr;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type")
            continue;
        if (key == "fields") {
            fields = &it.value();
            continue;
        }
        auto in_key = cctx.Enter(key);
        if (key == "id") {
            scope.Register(it.value(), c, cctx);
        } else if (key == "enabled") {
            bool enabled = true;
            if (FieldCodec<bool>::Read(it.value(), enabled, cctx))
                c->SetEnabled(enabled);
        } else {
            cctx.Error("no such key in a component (expected type, id, enabled, fields)");
        }
    }
    ReadComponentFields(c, *info, fields, cctx);
}

void ObjectBuilder::ReadComponentFields(Component* c, const TypeInfo& info, const Json* fields,
                                        ReadContext& ctx) {
    // Overrides meant for this component, the one that wins first.
    std::vector<Override*> over;
    for (Override* o : overrides_) {
        if (!o->applied && o->found() && o->at == c->gameObject() && o->type->instance_of(c)) {
            o->applied = true;
            over.push_back(o);
        }
    }
    if (over.empty()) {
        if (fields)
            info.table->ReadFields(info.instance_of(c), *fields, ctx, info.name);
        return;
    }
    // Each field is read once, from the override that wins it: a value read twice would leave the
    // first read's pending references writing over the second (or into a freed list).
    auto set_by = [&](const std::string& key, size_t outer) {
        for (size_t i = 0; i < outer; ++i)
            if (over[i]->fields->contains(key))
                return true;
        return false;
    };
    auto remaining = [&](const Json& values, size_t outer) {
        Json left = Json::object();
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!set_by(it.key(), outer))
                left[it.key()] = it.value();
        return left;
    };
    if (fields) {
        if (fields->is_object())
            info.table->ReadFields(info.instance_of(c), remaining(*fields, over.size()), ctx,
                                   info.name);
        else
            info.table->ReadFields(info.instance_of(c), *fields, ctx, info.name);
    }
    for (size_t i = over.size(); i-- > 0;) {
        const Override& o = *over[i];
        ReadContext octx(o.scope->file(), "object '" + o.root->name() + "'", o.scope);
        octx.SetType("override '" + o.path_text + "', component " + o.type->name);
        o.type->table->ReadFields(o.type->instance_of(c), remaining(*o.fields, i), octx,
                                  o.type->name);
    }
}

// The callers pass a GameObject or a Component, and FindLocal relies on that when it uses
// static_cast on what isn't a GameObject.
void ObjectBuilder::Scope::Register(const Json& id, Object* object, ReadContext& ctx) {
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

// With a component name, the object's components are searched by registered name. Without one, an
// id on a component can give that component or its object, and an id on an object can give the
// object or its first component of the wanted type. A reference to a component can therefore name
// just the object it sits on.
Object* ObjectBuilder::Scope::FindLocal(std::string_view id, std::string_view component,
                                        const ObjectWant& want, std::string* error) {
    auto it = ids_.find(id);
    // A destroyed object is treated like an unknown id.
    if (it == ids_.end() || !it->second->alive()) {
        *error = "no object or component has the id '" + std::string(id) + "' in this file";
        return nullptr;
    }
    Object* o = it->second;
    auto* go = dynamic_cast<GameObject*>(o);
    if (!component.empty()) {
        // An id on a component works here too: the search then covers the components of its
        // object.
        if (!go)
            go = static_cast<Component*>(o)->gameObject();
        for (Component* c : go->components()) {
            // The registered name must match exactly, so a derived type isn't found under the name
            // of its base. The first match decides: if it can't be cast to the wanted type, later
            // components of that name are not tried.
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
    // Component order matters here: with two components of the wanted type, the earlier one is
    // returned.
    for (Component* c : go->components())
        if (Object* r = want.cast(c))
            return r;
    *error = "object '" + go->name() + "' (id '" + std::string(id) + "') has no " + want.type_name;
    return nullptr;
}

}  // namespace engine
