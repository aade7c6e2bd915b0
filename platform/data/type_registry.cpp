/*
 * Turns scene JSON into field values, object references and event listeners, and keeps the
 * registry of types that such data can name. FieldTable::ReadFields matches JSON keys to listed
 * fields, and the field readers report through a ReadContext that carries the file, the owner and
 * the current path. References and listeners are parsed at once, but local ids and whole listeners
 * are resolved later when a ReferenceScope is present. Registrars fill the registry during static
 * initialisation, and lookups then hand out raw pointers to its entries. Bad data is logged and
 * skipped, so one wrong field or listener does not stop the rest.
 */
#include "platform/data/type_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/data/asset_database.h"
#include "platform/scene/game_object.h"

namespace engine {

// ---- names ----

std::string DemangledTypeName(const std::type_info& type) {
    // These types are aliases of templates, so demangling would give the long template spelling
    // instead of the short name wanted in messages. They are compared before any demangling is
    // done.
    static const std::pair<const std::type_info*, const char*> kKnown[] = {
        {&typeid(std::string), "string"},    {&typeid(glm::vec2), "Vector2"},
        {&typeid(glm::vec3), "Vector3"},     {&typeid(glm::vec4), "Vector4"},
        {&typeid(glm::ivec2), "Vector2Int"}, {&typeid(glm::ivec3), "Vector3Int"},
        {&typeid(glm::quat), "Quaternion"},  {&typeid(std::any), "any"}};
    for (const auto& [known, name] : kKnown)
        if (*known == type)
            return name;
    int status = 0;
    // The demangler allocates its result with malloc, so it must go back through free, not delete.
    // A failure leaves a null pointer, which free accepts, and the raw type name is used instead.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string full = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Strip namespaces, but not those inside template arguments.
    size_t depth = 0, cut = 0;
    // cut ends just past the last "::" seen at depth 0. "game::Box<engine::Item>" sets it to 6 and
    // gives "Box<engine::Item>", because the inner "::" is met at depth 1.
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<')
            ++depth;
        if (full[i] == '>' && depth > 0)
            --depth;
        if (depth == 0 && full.compare(i, 2, "::") == 0)
            cut = i + 2;
    }
    return full.substr(cut);
}

// The registered name wins because it is the one scene data uses; it can differ from the C++ name
// when a type is registered under a chosen name.
std::string RegisteredTypeName(const std::type_info& type) {
    if (const TypeInfo* info = TypeRegistry::FindFor(type))
        return info->name;
    return DemangledTypeName(type);
}

namespace data_detail {

// Takes the type as spelled in a registration macro. For "game::Speedo" the last "::" is at 4, so
// 6 characters go and "Speedo" is left. Trimming follows the cut, so spaces after the "::" go too.
std::string UnqualifiedName(std::string_view spelled) {
    auto colon = spelled.rfind("::");
    if (colon != std::string_view::npos)
        spelled.remove_prefix(colon + 2);
    while (!spelled.empty() && spelled.front() == ' ')
        spelled.remove_prefix(1);
    while (!spelled.empty() && spelled.back() == ' ')
        spelled.remove_suffix(1);
    return std::string(spelled);
}

// Works in long double so that one function serves signed and unsigned targets, with the caller
// giving the inclusive bounds lo and hi. *out is written only on success, so a refused value
// leaves the caller's number as it was.
bool ReadWhole(const Json& j, long double lo, long double hi, long double* out, ReadContext& ctx,
               std::string_view type_name) {
    long double v = 0;
    // The unsigned test has to come first: the JSON library also counts unsigned values as
    // integers, and reading one above INT64_MAX as int64_t would change its value.
    if (j.is_number_unsigned()) {
        v = static_cast<long double>(j.get<uint64_t>());
    } else if (j.is_number_integer()) {
        v = static_cast<long double>(j.get<int64_t>());
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        // A float is taken when it has no fraction: 3.0 passes, 3.5 is refused. The finite test
        // comes first because trunc leaves infinity unchanged, so infinity would otherwise pass as
        // whole.
        if (!std::isfinite(d) || std::trunc(d) != d) {
            ctx.Error("expected a whole number, got " + j.dump());
            return false;
        }
        v = static_cast<long double>(d);
    } else {
        ctx.Error("expected a whole number, " + DescribeJson(j));
        return false;
    }
    if (v < lo || v > hi) {
        ctx.Error("number " + j.dump() + " is out of range for " + std::string(type_name));
        return false;
    }
    *out = v;
    return true;
}

bool ReadNumber(const Json& j, double* out, ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Error("expected a number, " + DescribeJson(j));
        return false;
    }
    *out = j.get<double>();
    return true;
}

// Accepts two shapes and tells them apart by array or object. Anything else, including an array
// with a non-number in it, falls through to the one message at the end that names both shapes.
bool ReadRotation(const Json& j, Quaternion* out, ReadContext& ctx) {
    auto all_numbers = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            auto it = j.find(k);
            if (it == j.end() || !it->is_number())
                return false;
        }
        return true;
    };
    if (j.is_array() && j.size() == 3 &&
        std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); })) {
        Vector3 e;
        if (!FieldCodec<Vector3>::Read(j, e, ctx))
            return false;
        *out = math::Euler(e.x, e.y, e.z);
        return true;
    }
    // Four entries with all four names present means there can be no extra key, so a misspelled or
    // additional key is refused.
    if (j.is_object() && j.size() == 4 && all_numbers({"x", "y", "z", "w"})) {
        // The quaternion constructor takes w first, unlike the x, y, z, w order of the data.
        const Quaternion q(j["w"].get<float>(), j["x"].get<float>(), j["y"].get<float>(),
                           j["z"].get<float>());
        // The quaternion is scaled to length 1, so data need not be normalised: {0, 0, 0, 2} has
        // length 2 and becomes {0, 0, 0, 1}. A length near zero has no direction to keep and would
        // make the division blow up.
        const float length = glm::length(q);
        if (!std::isfinite(length) || length < 1e-6f) {
            ctx.Error("a rotation quaternion needs a length above zero, got " + j.dump());
            return false;
        }
        *out = q / length;
        return true;
    }
    ctx.Error(
        "expected euler degrees [pitch, yaw, roll] or a quaternion {\"x\", \"y\", \"z\", \"w\"}, " +
        DescribeJson(j));
    return false;
}

// Called by the invokers that TypeBuilder::Method makes when the value holds another kind than the
// parameter. The method has not been called at that point; the log entry is the only effect.
void ReportBadArgument(const std::string& method, const Object* target, ArgKind wanted,
                       const Value& given) {
    Log::Error("Listener call " + method + " on '" + (target ? target->name() : std::string("?")) +
               "' wants " + ArgKindName(wanted) + " but was given " + ArgKindName(KindOf(given)));
}

}  // namespace data_detail

// ---- read context ----

ReadContext::ReadContext(std::string file, std::string owner, ReferenceScope* scope)
    : file_(std::move(file)), owner_(std::move(owner)), scope_(scope) {}

// Builds the prefix of each message, for example "file: owner, Type, field 'wheels[2].radius'".
// The type and field parts are left out when empty.
std::string ReadContext::Where() const {
    std::string s = file_ + ": " + owner_;
    if (!type_.empty())
        s += ", " + type_;
    if (!path_.empty()) {
        s += ", field '";
        for (size_t i = 0; i < path_.size(); ++i) {
            // An index piece starts with '[' and joins without a dot. front() needs a non-empty
            // piece, which Enter and EnterIndex guarantee.
            if (i > 0 && path_[i].front() != '[')
                s += '.';
            s += path_[i];
        }
        s += "'";
    }
    return s;
}

void ReadContext::Error(std::string_view what) const {
    Log::Error(Where() + ": " + std::string(what));
}

// The fallback is looked up on each call, so a context without its own database follows whichever
// one is current at that time.
AssetDatabase* ReadContext::assets() const {
    return assets_ ? assets_ : AssetDatabase::Current();
}

ReadContext::PathScope ReadContext::Enter(std::string_view field) {
    // An empty JSON key is stored as two quote marks, which shows it in messages and keeps the
    // path piece non-empty for Where().
    path_.emplace_back(field.empty() ? std::string("\"\"") : std::string(field));
    return PathScope(*this);
}

ReadContext::PathScope ReadContext::EnterIndex(size_t index) {
    path_.push_back("[" + std::to_string(index) + "]");
    return PathScope(*this);
}

namespace {

// A parsed reference value.
struct ParsedRef {
    // Null is the default, so a ParsedRef that was never filled reads as a null reference.
    enum class Kind { Null, Local, Asset, Template } kind = Kind::Null;
    std::string id;         // Local
    std::string component;  // Local, optional
    std::string path;       // Asset, Template
};

const char* const kRefShapes =
    "a reference {\"ref\": id}, {\"asset\": path}, {\"template\": path} or null";

// Checks the shape alone and looks nothing up, so it can run before the named object exists. On
// failure *out may be partly filled and must not be used.
bool ParseRef(const Json& j, ParsedRef* out, std::string* error) {
    if (j.is_null()) {
        out->kind = ParsedRef::Kind::Null;
        return true;
    }
    if (!j.is_object()) {
        *error = std::string("expected ") + kRefShapes + ", " + DescribeJson(j);
        return false;
    }
    // Counts the keys that choose a kind; exactly one is needed. {"component": "X"} gives 0 and
    // {"ref": "a", "asset": "b"} gives 2, and both are refused.
    int kinds = 0;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key != "ref" && key != "component" && key != "asset" && key != "template") {
            *error = "unknown key '" + key + "' in a reference; expected " + kRefShapes;
            return false;
        }
        // Refusing empty strings here lets later code treat an empty component as "not given".
        if (!it->is_string() || it->get<std::string>().empty()) {
            *error =
                "\"" + key + "\" of a reference must be a non-empty string, " + DescribeJson(*it);
            return false;
        }
        if (key == "ref") {
            out->kind = ParsedRef::Kind::Local;
            out->id = it->get<std::string>();
            ++kinds;
        } else if (key == "asset" || key == "template") {
            out->kind = key == "asset" ? ParsedRef::Kind::Asset : ParsedRef::Kind::Template;
            out->path = it->get<std::string>();
            ++kinds;
        } else {
            out->component = it->get<std::string>();
        }
    }
    if (kinds != 1) {
        *error = std::string("expected ") + kRefShapes + ", " + DescribeJson(j);
        return false;
    }
    if (!out->component.empty() && out->kind != ParsedRef::Kind::Local) {
        *error = "\"component\" goes with \"ref\" only, " + DescribeJson(j);
        return false;
    }
    return true;
}

// An asset or template reference, loaded through the current database.
Object* LoadShared(const ParsedRef& ref, const ObjectWant& want, AssetDatabase* db,
                   std::string* error) {
    // A null result always comes with *error set: no database, a failed load, or an object of
    // another class than the one wanted.
    if (!db) {
        *error = "no asset database is open to load '" + ref.path + "'";
        return nullptr;
    }
    Object* o = ref.kind == ParsedRef::Kind::Asset ? db->LoadAsset(ref.path).get()
                                                   : db->LoadTemplate(ref.path).get();
    if (!o) {
        *error = std::string(ref.kind == ParsedRef::Kind::Asset ? "asset" : "template") + " '" +
                 ref.path + "' could not be loaded";
        return nullptr;
    }
    Object* r = want.cast(o);
    if (!r)
        *error =
            "'" + ref.path + "' holds a " + TypeRegistry::NameOf(*o) + ", not a " + want.type_name;
    return r;
}

// Resolves a reference at once; nullptr for null, and with *error set on failure.
Object* ResolveNow(const ParsedRef& ref, const ObjectWant& want, ReferenceScope* scope,
                   AssetDatabase* db, std::string* error) {
    // A null return has two meanings here. For a null reference *error is untouched; for a failure
    // it holds the reason. Callers therefore look at ref.kind or at the error text as well as the
    // pointer.
    switch (ref.kind) {
        case ParsedRef::Kind::Null:
            return nullptr;
        case ParsedRef::Kind::Asset:
        case ParsedRef::Kind::Template:
            return LoadShared(ref, want, db, error);
        case ParsedRef::Kind::Local:
            if (!scope) {
                *error = "reference to id '" + ref.id + "' where no objects exist";
                return nullptr;
            }
            return scope->FindLocal(ref.id, ref.component, want, error);
    }
    return nullptr;
}

}  // namespace

// Returns false only for a malformed reference, and then assign is not called. A well-formed one
// that can't be resolved is logged, assign gets nullptr, and the result is still true.
bool ReadContext::RequestObject(const Json& value, const ObjectWant& want,
                                std::function<void(Object*)> assign) {
    ParsedRef ref;
    std::string error;
    if (!ParseRef(value, &ref, &error)) {
        Error(error);
        return false;
    }
    if (ref.kind == ParsedRef::Kind::Local && scope_) {
        // The lookup waits because the named object may come later in the same data. Everything is
        // captured by value, and Where() is taken now because the path will have moved on when the
        // lambda runs. The scope pointer and whatever assign writes to must still be valid then.
        scope_->Defer([scope = scope_, ref, want, assign, where = Where()] {
            std::string err;
            Object* o = scope->FindLocal(ref.id, ref.component, want, &err);
            if (!o)
                Log::Error(where + ": " + err);
            assign(o);
        });
        return true;
    }
    // Shared references resolve at once. A local id also gets here when there is no scope, and
    // ends in the error that no objects exist.
    Object* o = ResolveNow(ref, want, scope_, assets(), &error);
    if (!o && ref.kind != ParsedRef::Kind::Null)
        Error(error);
    assign(o);
    return true;
}

// ---- bindings ----

namespace {

// Built on the first call and kept until exit, so bindings can hold pointers to its entries.
// ChooseTarget consults it after the components' own methods.
const FieldTable& GameObjectMethods() {
    static const FieldTable table = [] {
        TypeBuilder<GameObject> b;
        b.Method("SetActive", &GameObject::SetActive);
        return b.Take();
    }();
    return table;
}

// Goes by the first letter, not by sound, which is enough for type names in messages.
std::string WithArticle(const std::string& noun) {
    const bool vowel =
        !noun.empty() && std::string_view("aeiouAEIOU").find(noun[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + noun;
}

// "an int", "a GameObject": what a method takes.
std::string Takes(const MethodInfo& m) {
    if (m.arg == ArgKind::None)
        return "no argument";
    // Spelled out apart from the other event data because the label "any" would tell the reader of
    // a log little.
    if (m.arg == ArgKind::EventData && m.data_type == typeid(std::any))
        return "event data of any type";
    if (m.arg == ArgKind::EventData || m.arg == ArgKind::Object)
        return WithArticle(m.arg_type_name);
    return WithArticle(ArgKindName(m.arg));
}

// An owned copy of the listener's JSON, so that resolving can happen after the document it came
// from is gone.
struct ListenerData {
    ParsedRef target;
    std::string method;
    // Empty means no "arg" key was given. A JSON null is a present argument and passes a null
    // object.
    std::optional<Json> arg;
};

// The object whose method is called, and the overloads of that name it has.
Object* ChooseTarget(Object* target, const ListenerData& l, std::vector<const MethodInfo*>* methods,
                     std::string* error) {
    // For a game object the components are searched in order and the first with a method of that
    // name wins, even if a later one has an overload that fits the argument better. The game
    // object's own methods come last. target must not be null.
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        for (Component* c : go->components()) {
            if (const TypeInfo* info = TypeRegistry::FindFor(typeid(*c))) {
                *methods = info->table->FindMethods(l.method);
                if (!methods->empty())
                    return c;
            }
        }
        *methods = GameObjectMethods().FindMethods(l.method);
        if (!methods->empty())
            return go;
        *error = "no component on object '" + go->name() + "' has a method '" + l.method + "'";
        return nullptr;
    }
    // Uses the object's exact class. Methods of a base class are found here only if the class's
    // own list takes them over with Inherit.
    const TypeInfo* info = TypeRegistry::FindFor(typeid(*target));
    if (!info) {
        *error = TypeRegistry::NameOf(*target) + " is not a registered type with methods";
        return nullptr;
    }
    *methods = info->table->FindMethods(l.method);
    if (methods->empty()) {
        *error = info->name + " has no method '" + l.method + "'";
        return nullptr;
    }
    return target;
}

// Matches by kind without conversion: an int event fits an int method but not a float one. Event
// data must have the same C++ type unless the method takes std::any. For objects only the kind is
// compared here, not the class.
bool TakesEvent(const MethodInfo& m, const EventSignature& sig) {
    if (sig.arg_count != 1 || m.arg == ArgKind::None)
        return false;
    if (m.arg == ArgKind::EventData)
        return m.data_type == typeid(std::any) || m.data_type == sig.type;
    return m.arg == sig.kind;
}

// The constant a listener passes to m; false with *error when it does not fit.
bool ConstantFor(const MethodInfo& m, const Json& arg, ReferenceScope* scope, AssetDatabase* db,
                 Value* out, std::string* error) {
    // substr(4) relies on DescribeJson starting with a four-character lead-in, so a change to that
    // wording would also change what is cut here.
    auto wrong = [&] {
        *error = "method '" + m.name + "' takes " + Takes(m) + ", the listener gives " +
                 DescribeJson(arg).substr(4);
        return false;
    };
    switch (m.arg) {
        case ArgKind::None:
            *error = "method '" + m.name + "' takes no argument, the listener gives " +
                     DescribeJson(arg).substr(4);
            return false;
        case ArgKind::Int:
            // Stricter than ReadWhole: 3.0 is stored as a float and is refused here, which leaves
            // it for a float overload.
            if (arg.is_number_integer()) {
                // Unsigned values are compared as uint64_t, since one above INT64_MAX would turn
                // negative as int64_t and slip past the upper bound. 2147483647 passes and
                // 2147483648 is refused.
                if (arg.is_number_unsigned()
                        ? arg.get<uint64_t>() > INT32_MAX
                        : (arg.get<int64_t>() < INT32_MIN || arg.get<int64_t>() > INT32_MAX)) {
                    *error = "number " + arg.dump() + " is out of range for int";
                    return false;
                }
                *out = Value(static_cast<int>(arg.get<int64_t>()));
                return true;
            }
            return wrong();
        case ArgKind::Float:
            if (!arg.is_number())
                return wrong();
            // Compared as double before narrowing, because 1e39 does not fit a float. Whole
            // numbers are accepted for a float parameter too.
            if (std::fabs(arg.get<double>()) > std::numeric_limits<float>::max()) {
                *error = "number " + arg.dump() + " is out of range for float";
                return false;
            }
            *out = Value(arg.get<float>());
            return true;
        case ArgKind::Bool:
            if (!arg.is_boolean())
                return wrong();
            *out = Value(arg.get<bool>());
            return true;
        case ArgKind::String:
            if (!arg.is_string())
                return wrong();
            *out = Value(arg.get<std::string>());
            return true;
        case ArgKind::Object: {
            ParsedRef ref;
            // Other JSON kinds are turned away before ParseRef so that the message names the
            // method and what it takes.
            if (!arg.is_null() && !arg.is_object())
                return wrong();
            if (!ParseRef(arg, &ref, error))
                return false;
            Object* o =
                ResolveNow(ref, ObjectWant{m.arg_type_name, m.object_cast}, scope, db, error);
            // ResolveNow has already set *error in this case. A null reference is a valid constant
            // and goes on as an empty Ref.
            if (!o && ref.kind != ParsedRef::Kind::Null)
                return false;
            *out = Value(Ref<Object>(o));
            return true;
        }
        case ArgKind::EventData:
            *error =
                "method '" + m.name + "' takes " + Takes(m) + ", which only \"$event\" can pass";
            return false;
    }
    return false;
}

// Finds the target, then the object that has the method, then the overload that fits the argument.
// Each failure logs one message and returns without calling add, so an event gets a complete
// binding or none.
void ResolveListener(const ListenerData& l, const EventSignature& sig, ReferenceScope* scope,
                     AssetDatabase* db, const std::string& where,
                     const std::function<void(const Binding&)>& add) {
    auto fail = [&](const std::string& why) { Log::Error(where + ": listener left out: " + why); };
    std::string error;
    // Any class of object is accepted here; whether it suits the listener is decided by the method
    // search that follows.
    Object* target = ResolveNow(l.target, WantOf<Object>(), scope, db, &error);
    if (!target)
        return fail(error.empty() ? "the target is null" : error);
    std::vector<const MethodInfo*> methods;
    Object* callee = ChooseTarget(target, l, &methods, &error);
    if (!callee)
        return fail(error);

    Binding b;
    b.target = callee;
    // With no argument, only an overload without a parameter will do. AddMethod keeps at most one
    // of those per name, so the loop can't find two. methods.front() is valid below because
    // ChooseTarget succeeds only with a non-empty list.
    if (!l.arg) {
        for (const MethodInfo* m : methods)
            if (m->arg == ArgKind::None)
                b.method = m;
        if (!b.method)
            return fail("method '" + l.method + "' takes " + Takes(*methods.front()) +
                        " and the listener gives no \"arg\"");
    } else if (l.arg->is_string() && l.arg->get<std::string>() == "$event") {
        // "$event" is reserved: it asks for the event's own argument, so a string method can't
        // receive that text as a constant. The first fitting overload in listing order is taken.
        for (const MethodInfo* m : methods)
            if (!b.method && TakesEvent(*m, sig))
                b.method = m;
        if (!b.method) {
            if (sig.arg_count == 0)
                return fail("the event passes no argument for \"$event\"");
            if (sig.arg_count > 1)
                return fail("the event passes " + std::to_string(sig.arg_count) +
                            " arguments; \"$event\" passes one");
            return fail("method '" + l.method + "' takes " + Takes(*methods.front()) +
                        ", the event passes " + WithArticle(sig.type_name));
        }
        b.pass_event = true;
    } else {
        std::string first_error;
        // Overloads are tried in listing order and the first that accepts the constant wins. With
        // int listed before float, 3 goes to int and 3.5 to float; with float first, both go to
        // float. If none fits, the first overload's error is reported.
        for (const MethodInfo* m : methods) {
            std::string e;
            Value v;
            if (ConstantFor(*m, *l.arg, scope, db, &v, &e)) {
                b.method = m;
                b.constant = std::move(v);
                break;
            }
            if (first_error.empty())
                first_error = e;
        }
        if (!b.method)
            return fail(first_error);
    }
    add(b);
}

}  // namespace

// Checks the shape now and leaves the lookup to ResolveListener. A true result means the listener
// is well formed, not that it was bound; a missing target or method is logged later.
bool ReadContext::RequestBinding(const Json& value, const EventSignature& signature,
                                 std::function<void(const Binding&)> add) {
    if (!value.is_object()) {
        Error("expected a listener {\"target\": .., \"method\": .., \"arg\": ..}, " +
              DescribeJson(value));
        return false;
    }
    ListenerData l;
    // Unknown keys are refused, not ignored, so that a misspelled "arg" can't quietly become a
    // call without an argument.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() != "target" && it.key() != "method" && it.key() != "arg") {
            Error("unknown key '" + it.key() + "' in a listener (expected target, method, arg)");
            return false;
        }
    }
    auto method = value.find("method");
    if (method == value.end() || !method->is_string() || method->get<std::string>().empty()) {
        Error("a listener needs \"method\": a method name, " +
              (method == value.end() ? std::string("got none") : DescribeJson(*method)));
        return false;
    }
    l.method = method->get<std::string>();
    auto target = value.find("target");
    std::string error;
    if (target == value.end() || target->is_null()) {
        Error("a listener needs a \"target\"");
        return false;
    }
    if (!ParseRef(*target, &l.target, &error)) {
        Error("listener target: " + error);
        return false;
    }
    if (auto arg = value.find("arg"); arg != value.end())
        l.arg = *arg;

    // The database and the location are fixed now, while the context still describes this
    // listener. The add callback from the Event codec holds a pointer to the event, so the event
    // must stay at its address until this has run.
    auto resolve = [l, signature, scope = scope_, db = assets(), where = Where(),
                    add = std::move(add)] { ResolveListener(l, signature, scope, db, where, add); };
    // Unlike RequestObject, this defers even an asset target, because the argument may name a
    // local object and the method search needs the target's components in place.
    if (scope_)
        scope_->Defer(std::move(resolve));
    else
        resolve();
    return true;
}

// ---- field tables ----

const FieldInfo* FieldTable::FindField(std::string_view name) const {
    for (const FieldInfo& f : fields_)
        if (f.name == name)
            return &f;
    return nullptr;
}

const MethodInfo* FieldTable::FindMethod(std::string_view name) const {
    for (const MethodInfo& m : methods_)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Results keep listing order, which decides between overloads in ResolveListener. The pointers
// lead into the table's own vector and hold only while no method is added.
std::vector<const MethodInfo*> FieldTable::FindMethods(std::string_view name) const {
    std::vector<const MethodInfo*> out;
    for (const MethodInfo& m : methods_)
        if (m.name == name)
            out.push_back(&m);
    return out;
}

// Goes by the keys in the data, so fields that are not mentioned keep their values. instance must
// point to the exact class the table was built for, as the readers cast it back from void*.
void FieldTable::ReadFields(void* instance, const Json& fields, ReadContext& ctx,
                            std::string_view type_name) const {
    if (!fields.is_object()) {
        ctx.Error("expected an object of " + std::string(type_name) + " fields, " +
                  DescribeJson(fields));
        return;
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // Entered before the lookup so that an unknown name also appears in the logged path.
        auto scope = ctx.Enter(it.key());
        const FieldInfo* f = FindField(it.key());
        if (!f) {
            ctx.Error("no such field in " + std::string(type_name));
            continue;
        }
        // An exception from one reader is logged against its field, and the loop goes on with the
        // next key.
        try {
            f->read(instance, it.value(), ctx);
        } catch (const std::exception& e) {
            ctx.Error(std::string("could not be read: ") + e.what());
        }
    }
}

// Replacing in place keeps the field's position in the list. This lets a class call Inherit first
// and then list a field again with its own reader.
void FieldTable::AddField(FieldInfo field) {
    for (FieldInfo& f : fields_) {
        if (f.name == field.name) {
            f = std::move(field);
            return;
        }
    }
    fields_.push_back(std::move(field));
}

void FieldTable::AddMethod(MethodInfo method) {
    for (MethodInfo& m : methods_) {
        // Name, kind and parameter type together identify an overload, so SetMode(int) and
        // SetMode(float) stay side by side while listing SetMode(int) again replaces the first.
        if (m.name == method.name && m.arg == method.arg && m.data_type == method.data_type) {
            m = std::move(method);
            return;
        }
    }
    methods_.push_back(std::move(method));
}

// ---- registry ----

const char* TypeKindName(TypeKind kind) {
    switch (kind) {
        case TypeKind::Component:
            return "component";
        case TypeKind::Asset:
            return "asset";
        case TypeKind::Record:
            return "record";
    }
    return "?";
}

TypeRegistry& TypeRegistry::Instance() {
    // Created on first use, because registrars in different source files run during static
    // initialisation in no fixed order between files, and the first of them needs a ready
    // registry.
    static TypeRegistry registry;
    return registry;
}

// All checks come before any change, so a refused type leaves the registry as it was. A factory is
// not required, since records have none. TypeRegistrar ignores the result, so the log entry is the
// only sign of a refusal at startup.
bool TypeRegistry::Add(TypeInfo info) {
    if (info.name.empty() || !info.type || !info.table) {
        Log::Error("Type registration without a name, a type or a field list refused");
        return false;
    }
    if (by_name_.count(info.name)) {
        Log::Error("Type name '" + info.name + "' is registered twice; the second is ignored");
        return false;
    }
    if (by_type_.count(std::type_index(*info.type))) {
        Log::Error("Type " + DemangledTypeName(*info.type) + " is registered twice (as '" +
                   info.name + "'); the second is ignored");
        return false;
    }
    // Each entry is held by its own unique_ptr so that its address stays fixed when the vector
    // grows; both maps and callers keep raw pointers to it. info has been moved from after this
    // line, so the maps take their keys from the stored entry.
    types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
    const TypeInfo* added = types_.back().get();
    by_name_.emplace(added->name, added);
    by_type_.emplace(std::type_index(*added->type), added);
    return true;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    const TypeRegistry& r = Instance();
    // The map's transparent comparison lets it search with a string_view directly, without
    // building a std::string.
    auto it = r.by_name_.find(name);
    return it == r.by_name_.end() ? nullptr : it->second;
}

// Matches the exact type only: a class derived from a registered one gives nullptr unless it is
// registered itself.
const TypeInfo* TypeRegistry::FindFor(const std::type_info& type) {
    const TypeRegistry& r = Instance();
    auto it = r.by_type_.find(std::type_index(type));
    return it == r.by_type_.end() ? nullptr : it->second;
}

std::string TypeRegistry::NameOf(const Object& object) {
    // typeid on a reference to a polymorphic object gives its actual class, so a derived object is
    // named as itself and not as Object.
    if (const TypeInfo* info = FindFor(typeid(object)))
        return info->name;
    return object.TypeName();
}

// Lists types in registration order, which between source files depends on static initialisation;
// sort the result where a stable order matters.
std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_)
        out.push_back(t.get());
    return out;
}

}  // namespace engine
