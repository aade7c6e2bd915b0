#pragma once

// Registered types and the field lists that scene data sets.
//
// Each class lists its fields and callable methods once, beside the class:
//
//   class Speedo : public engine::Component {
//   public:
//       float speed = 1;
//       engine::Ref<engine::Transform> target;
//       void Go();
//       void SetMode(int mode);
//       static void Fields(engine::TypeBuilder<Speedo>& t) {
//           t.Field("speed", &Speedo::speed);
//           t.Field("target", &Speedo::target);
//           t.Method("Go", &Speedo::Go);
//           t.Method("SetMode", &Speedo::SetMode);
//       }
//   };
//   ENGINE_REGISTER_COMPONENT(Speedo);                        // in the .cpp
//   ENGINE_REGISTER_ASSET(TruckDatabase);                     // a data asset (an engine::Object)
//   ENGINE_REGISTER_RECORD(TruckDatabase::Entry, "TruckDatabase.Entry");  // a plain struct
//
// Define Fields out of line (in the .cpp) when it names types the header only declares.
//
// Field kinds: bool; integers (whole numbers in range); float and double (any number); std::string;
// enums (by name through EnumNames<E>, else by number; numbers are accepted either way);
// glm vectors ([x, y, z] or {"x": .., "y": ..}); Quaternion (euler degrees [p, y, r] or
// {"x","y","z","w"}); std::vector<T>; std::optional<T> and std::unique_ptr<T> (null = none);
// nested records (types with a static Fields); Ref<T> to game objects, transforms, components,
// data assets and templates; Event<...> (listeners bound in scene data). Another kind is added
// by giving it a FieldCodec<T> of its own.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/value.h"
#include "platform/scene/component.h"

namespace engine {

using Json = nlohmann::json;

class AssetDatabase;
class FieldTable;
struct MethodInfo;

// ---- names ----

// The class name of a C++ type without namespaces ("game::Wallet" -> "Wallet").
std::string DemangledTypeName(const std::type_info& type);
// "got 1.5", "got \"fast\"", "got an object": the tail of a wrong-kind message.
std::string DescribeJson(const Json& value);

// Registered name of T, else its class name.
template <class T>
std::string TypeLabel();

// Names an enum's values for scene data: `static constexpr std::array names = {"A", "B"};`
// (the value is the index), or an array of std::pair<E, const char*> for enums with set values.
template <class E>
struct EnumNames;

// ---- what a reference accepts ----

struct ObjectWant {
    std::string type_name;
    // The object itself when it is of the wanted type, else nullptr.
    Object* (*cast)(Object*) = nullptr;
};

template <class T>
Object* CastTo(Object* o) {
    T* t = dynamic_cast<T*>(o);
    return t ? static_cast<Object*>(t) : nullptr;
}

template <class T>
ObjectWant WantOf() {
    return ObjectWant{TypeLabel<T>(), &CastTo<T>};
}

// The first argument an Event passes, as far as bindings care.
struct EventSignature {
    size_t arg_count = 0;
    ArgKind kind = ArgKind::None;
    std::type_index type = typeid(void);
    std::string type_name;
};

// A scene-data listener, checked against its method.
struct Binding {
    Object* target = nullptr;
    const MethodInfo* method = nullptr;
    Value constant;
    bool pass_event = false;  // "$event": the event's argument is passed on
};

// Local ids of the file being built (a scene or a template).
class ReferenceScope {
  public:
    virtual ~ReferenceScope() = default;
    // Runs fn once every object of the file exists.
    virtual void Defer(std::function<void()> fn) = 0;
    // The object or component with that id, as the wanted type; nullptr with *error set.
    virtual Object* FindLocal(std::string_view id, std::string_view component,
                              const ObjectWant& want, std::string* error) = 0;
};

// Where a value is read (file, object, type, field path) and how its references resolve.
class ReadContext {
  public:
    // owner: "object 'Truck'" or "asset"; scope: nullptr where no local ids exist.
    ReadContext(std::string file, std::string owner, ReferenceScope* scope = nullptr);

    const std::string& file() const { return file_; }
    ReferenceScope* scope() const { return scope_; }
    // Where {"asset"} and {"template"} values load from: the current database unless set.
    AssetDatabase* assets() const;
    void set_assets(AssetDatabase* db) { assets_ = db; }
    // "component Speedo" or "asset TruckDatabase".
    void set_type(std::string type) { type_ = std::move(type); }

    // "scenes/Garage.json: object 'Truck', component Speedo, field 'gears[2].ratio'"
    std::string Where() const;
    void Error(std::string_view what) const;

    class PathScope {
      public:
        explicit PathScope(ReadContext& ctx) : ctx_(&ctx) {}
        PathScope(PathScope&& o) noexcept : ctx_(std::exchange(o.ctx_, nullptr)) {}
        PathScope(const PathScope&) = delete;
        PathScope& operator=(const PathScope&) = delete;
        PathScope& operator=(PathScope&&) = delete;
        ~PathScope() {
            if (ctx_)
                ctx_->path_.pop_back();
        }

      private:
        ReadContext* ctx_;
    };
    [[nodiscard]] PathScope Enter(std::string_view field);
    [[nodiscard]] PathScope EnterIndex(size_t index);

    // A reference value: null, {"ref": id[, "component": type]}, {"asset": path} or
    // {"template": path}. assign gets the object (nullptr for null) at once or, for local ids,
    // once every object exists. False (and logged) when the value is malformed.
    bool RequestObject(const Json& value, const ObjectWant& want,
                       std::function<void(Object*)> assign);
    // One listener {"target": .., "method": .., "arg": ..}; add gets it once checked.
    bool RequestBinding(const Json& value, const EventSignature& signature,
                        std::function<void(const Binding&)> add);

  private:
    std::string file_;
    std::string owner_;
    std::string type_;
    std::vector<std::string> path_;
    ReferenceScope* scope_;
    AssetDatabase* assets_ = nullptr;
};

// ---- codecs ----
//
// FieldCodec<T>::Read(json, out, ctx) sets out from the value, or logs through ctx and returns
// false leaving out as it was. A codec returns false only before it asks for any reference, so a
// caller may drop a value that failed.
template <class T>
struct FieldCodec {};

template <class T>
concept Readable = requires(const Json& j, T& v, ReadContext& c) {
    { FieldCodec<T>::Read(j, v, c) } -> std::same_as<bool>;
};

template <class T>
class TypeBuilder;

template <class T>
concept HasFields = requires(TypeBuilder<T>& b) {
    T::Fields(b);
};

template <class T>
concept IsRecord = std::is_class_v<T> && !std::is_base_of_v<Object, T> && HasFields<T>;

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& out, ReadContext& ctx) {
        if (!j.is_boolean()) {
            ctx.Error("expected true or false, " + DescribeJson(j));
            return false;
        }
        out = j.get<bool>();
        return true;
    }
};

namespace data_detail {
// The whole number a value holds, when it holds one within [lo, hi].
bool ReadWhole(const Json& j, long double lo, long double hi, long double* out, ReadContext& ctx,
               std::string_view type_name);
bool ReadNumber(const Json& j, double* out, ReadContext& ctx);
}  // namespace data_detail

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct FieldCodec<T> {
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        long double v = 0;
        const char* name = std::is_same_v<T, int> ? "int" : "integer";
        if (!data_detail::ReadWhole(j, static_cast<long double>(std::numeric_limits<T>::min()),
                                    static_cast<long double>(std::numeric_limits<T>::max()), &v,
                                    ctx, name))
            return false;
        out = static_cast<T>(v);
        return true;
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct FieldCodec<T> {
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        double v = 0;
        if (!data_detail::ReadNumber(j, &v, ctx))
            return false;
        if (std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
            ctx.Error("number " + j.dump() + " is out of range for float");
            return false;
        }
        out = static_cast<T>(v);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& out, ReadContext& ctx) {
        if (!j.is_string()) {
            ctx.Error("expected a string, " + DescribeJson(j));
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
};

template <class E>
concept HasEnumNames = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
    using U = std::underlying_type_t<E>;

    template <class Fn>
    static void ForEachName(Fn&& fn) {
        if constexpr (HasEnumNames<E>) {
            U index = 0;
            for (const auto& entry : EnumNames<E>::names) {
                if constexpr (std::is_convertible_v<decltype(entry), std::string_view>)
                    fn(static_cast<E>(index++), std::string_view(entry));
                else
                    fn(static_cast<E>(entry.first), std::string_view(entry.second));
            }
        }
    }

    static bool Read(const Json& j, E& out, ReadContext& ctx) {
        if (j.is_string()) {
            const std::string text = j.get<std::string>();
            bool found = false;
            std::string known;
            ForEachName([&](E value, std::string_view name) {
                if (!found && name == text) {
                    out = value;
                    found = true;
                }
                known += known.empty() ? "" : ", ";
                known += name;
            });
            if (found)
                return true;
            if (known.empty())
                ctx.Error("expected a number for " + TypeLabel<E>() + ", " + DescribeJson(j));
            else
                ctx.Error("unknown " + TypeLabel<E>() + " '" + text + "' (known: " + known + ")");
            return false;
        }
        if (j.is_number()) {
            U v{};
            if (!FieldCodec<U>::Read(j, v, ctx))
                return false;
            out = static_cast<E>(v);
            return true;
        }
        ctx.Error(std::string("expected ") + (HasEnumNames<E> ? "a name or a number" : "a number") +
                  " for " + TypeLabel<E>() + ", " + DescribeJson(j));
        return false;
    }
};

template <glm::length_t L, class T, glm::qualifier Q>
struct FieldCodec<glm::vec<L, T, Q>> {
    static bool Read(const Json& j, glm::vec<L, T, Q>& out, ReadContext& ctx) {
        static constexpr const char* kAxes[] = {"x", "y", "z", "w"};
        glm::vec<L, T, Q> v = out;
        bool shape = false;
        if (j.is_array() && j.size() == static_cast<size_t>(L)) {
            shape = true;
            for (glm::length_t i = 0; i < L && shape; ++i)
                shape = j[static_cast<size_t>(i)].is_number();
            if (shape) {
                for (glm::length_t i = 0; i < L; ++i) {
                    auto scope = ctx.EnterIndex(static_cast<size_t>(i));
                    if (!FieldCodec<T>::Read(j[static_cast<size_t>(i)], v[i], ctx))
                        return false;
                }
            }
        } else if (j.is_object() && j.size() == static_cast<size_t>(L)) {
            shape = true;
            for (glm::length_t i = 0; i < L && shape; ++i) {
                auto it = j.find(kAxes[i]);
                shape = it != j.end() && it->is_number();
            }
            if (shape) {
                for (glm::length_t i = 0; i < L; ++i) {
                    auto scope = ctx.Enter(kAxes[i]);
                    if (!FieldCodec<T>::Read(j[kAxes[i]], v[i], ctx))
                        return false;
                }
            }
        }
        if (!shape) {
            std::string list, keys;
            for (glm::length_t i = 0; i < L; ++i) {
                list += std::string(i ? ", " : "") + kAxes[i];
                keys += std::string(i ? ", " : "") + "\"" + kAxes[i] + "\"";
            }
            ctx.Error("expected " + std::to_string(L) + " numbers [" + list + "] or an object {" +
                      keys + "}, " + DescribeJson(j));
            return false;
        }
        out = v;
        return true;
    }
};

namespace data_detail {
bool ReadRotation(const Json& j, Quaternion* out, ReadContext& ctx);
}

template <>
struct FieldCodec<Quaternion> {
    static bool Read(const Json& j, Quaternion& out, ReadContext& ctx) {
        return data_detail::ReadRotation(j, &out, ctx);
    }
};

template <Readable T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& out, ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected an array, " + DescribeJson(j));
            return false;
        }
        if constexpr (std::is_same_v<T, bool>) {
            std::vector<bool> v(j.size(), false);
            for (size_t i = 0; i < j.size(); ++i) {
                auto scope = ctx.EnterIndex(i);
                bool b = false;
                if (FieldCodec<bool>::Read(j[i], b, ctx))
                    v[i] = b;
            }
            out = std::move(v);
        } else {
            // Elements are read in place: references resolved later point into this storage.
            out.clear();
            out.resize(j.size());
            for (size_t i = 0; i < j.size(); ++i) {
                auto scope = ctx.EnterIndex(i);
                FieldCodec<T>::Read(j[i], out[i], ctx);
            }
        }
        return true;
    }
};

template <Readable T>
struct FieldCodec<std::optional<T>> {
    static bool Read(const Json& j, std::optional<T>& out, ReadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        out.emplace();
        if (!FieldCodec<T>::Read(j, *out, ctx)) {
            out.reset();
            return false;
        }
        return true;
    }
};

template <Readable T>
struct FieldCodec<std::unique_ptr<T>> {
    static bool Read(const Json& j, std::unique_ptr<T>& out, ReadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        auto v = std::make_unique<T>();
        if (!FieldCodec<T>::Read(j, *v, ctx))
            return false;
        out = std::move(v);
        return true;
    }
};

template <class T>
requires std::is_base_of_v<Object, T>
struct FieldCodec<Ref<T>> {
    static bool Read(const Json& j, Ref<T>& out, ReadContext& ctx) {
        Ref<T>* slot = &out;
        return ctx.RequestObject(j, WantOf<T>(),
                                 [slot](Object* o) { *slot = Ref<T>(dynamic_cast<T*>(o)); });
    }
};

// ---- methods ----

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // EventData: the argument's C++ type (std::any takes anything).
    std::type_index data_type = typeid(void);
    std::string arg_type_name;
    // Object: accepts this object?
    Object* (*object_cast)(Object*) = nullptr;
    // Calls the method on target; a value of another kind is logged and the call skipped.
    std::function<void(Object*, const Value&)> invoke;
};

namespace data_detail {

template <class T>
struct ObjectPointee {
    using type = void;
};
template <class U>
requires std::is_base_of_v<Object, U>
struct ObjectPointee<Ref<U>> {
    using type = U;
};
template <class U>
requires std::is_base_of_v<Object, U>
struct ObjectPointee<U*> {
    using type = U;
};

template <class P>
constexpr ArgKind ArgKindOf() {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                       std::is_same_v<D, const char*>)
        return ArgKind::String;
    else if constexpr (!std::is_void_v<typename ObjectPointee<D>::type>)
        return ArgKind::Object;
    else
        return ArgKind::EventData;
}

// "GameObject" for Ref<GameObject> and GameObject*, else the type's own label.
template <class D>
std::string ArgTypeName() {
    if constexpr (ArgKindOf<D>() == ArgKind::Object)
        return TypeLabel<typename ObjectPointee<D>::type>();
    else
        return TypeLabel<D>();
}

void ReportBadArgument(const std::string& method, const Object* target, ArgKind wanted,
                       const Value& given);

// Turns a Value into the parameter P; false when it holds another kind.
template <class P, class Fn>
bool WithArgument(const Value& v, Fn&& fn) {
    using D = std::remove_cvref_t<P>;
    constexpr ArgKind kind = ArgKindOf<P>();
    if constexpr (kind == ArgKind::Int || kind == ArgKind::Float || kind == ArgKind::Bool) {
        if (const D* p = std::get_if<D>(&v)) {
            fn(*p);
            return true;
        }
    } else if constexpr (kind == ArgKind::String) {
        if (const std::string* p = std::get_if<std::string>(&v)) {
            if constexpr (std::is_same_v<D, const char*>)
                fn(p->c_str());
            else
                fn(*p);
            return true;
        }
    } else if constexpr (kind == ArgKind::Object) {
        using U = typename ObjectPointee<D>::type;
        if (const Ref<Object>* p = std::get_if<Ref<Object>>(&v)) {
            U* target = dynamic_cast<U*>(p->get());
            if constexpr (std::is_pointer_v<D>)
                fn(target);
            else
                fn(Ref<U>(target));
            return true;
        }
    } else {
        if (const std::any* p = std::get_if<std::any>(&v)) {
            if constexpr (std::is_same_v<D, std::any>) {
                fn(*p);
                return true;
            } else if (const D* data = std::any_cast<D>(p)) {
                fn(*data);
                return true;
            }
        }
    }
    return false;
}

template <class M>
struct MemberFn;
#define ENGINE_DATA_MEMBER_FN(QUALIFIERS)              \
    template <class R, class U, class... Ps>           \
    struct MemberFn<R (U::*)(Ps...) QUALIFIERS> {      \
        using Class = U;                               \
        static constexpr size_t arity = sizeof...(Ps); \
        using Params = std::tuple<Ps...>;              \
    };
ENGINE_DATA_MEMBER_FN()
ENGINE_DATA_MEMBER_FN(const)
ENGINE_DATA_MEMBER_FN(noexcept)
ENGINE_DATA_MEMBER_FN(const noexcept)
#undef ENGINE_DATA_MEMBER_FN

// The value an event argument becomes for a method of the given kind.
template <class A>
Value EventArgumentValue(ArgKind method_kind, const A& arg) {
    using D = std::remove_cvref_t<A>;
    constexpr ArgKind kind = ArgKindOf<A>();
    if (method_kind != ArgKind::EventData) {
        if constexpr (kind == ArgKind::Int || kind == ArgKind::Float || kind == ArgKind::Bool)
            return Value(arg);
        else if constexpr (kind == ArgKind::String)
            return Value(std::string(arg));
        else if constexpr (kind == ArgKind::Object) {
            if constexpr (std::is_pointer_v<D>)
                return Value(Ref<Object>(static_cast<Object*>(arg)));
            else
                return Value(Ref<Object>(arg.get()));
        }
    }
    if constexpr (std::is_copy_constructible_v<D>)
        return Value(std::any(D(arg)));
    else
        return Value{};
}

template <class... Args>
EventSignature SignatureOf() {
    EventSignature s;
    s.arg_count = sizeof...(Args);
    if constexpr (sizeof...(Args) >= 1) {
        using First = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args...>>>;
        s.kind = ArgKindOf<First>();
        s.type = typeid(First);
        s.type_name = ArgTypeName<First>();
    }
    return s;
}

template <class... Args>
std::function<void(Args...)> BindingHandler(const Binding& b) {
    const MethodInfo* m = b.method;
    Object* target = b.target;
    if (!b.pass_event) {
        Value constant = b.constant;
        return [m, target, constant](Args...) { m->invoke(target, constant); };
    }
    if constexpr (sizeof...(Args) == 1) {
        return
            [m, target](Args... args) { m->invoke(target, EventArgumentValue(m->arg, args...)); };
    } else {
        return [m, target](Args...) { m->invoke(target, Value{}); };
    }
}

}  // namespace data_detail

template <class... Args>
struct FieldCodec<Event<Args...>> {
    static bool Read(const Json& j, Event<Args...>& out, ReadContext& ctx) {
        if (j.is_null())
            return true;
        if (!j.is_array()) {
            ctx.Error("expected an array of listeners, " + DescribeJson(j));
            return false;
        }
        const EventSignature signature = data_detail::SignatureOf<Args...>();
        Event<Args...>* event = &out;
        for (size_t i = 0; i < j.size(); ++i) {
            auto scope = ctx.EnterIndex(i);
            ctx.RequestBinding(j[i], signature, [event](const Binding& b) {
                event->AddPersistentListener(data_detail::BindingHandler<Args...>(b), b.target);
            });
        }
        return true;
    }
};

// ---- field tables ----

struct FieldInfo {
    std::string name;
    // Sets the field of instance (a pointer to the registered class) from a value.
    std::function<void(void* instance, const Json& value, ReadContext& ctx)> read;
};

class FieldTable {
  public:
    const FieldInfo* FindField(std::string_view name) const;
    // First method of that name; FindMethods gives every overload.
    const MethodInfo* FindMethod(std::string_view name) const;
    std::vector<const MethodInfo*> FindMethods(std::string_view name) const;
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const std::vector<MethodInfo>& methods() const { return methods_; }

    // Sets fields from a JSON object; unknown names and wrong kinds are logged and skipped.
    void ReadFields(void* instance, const Json& fields, ReadContext& ctx,
                    std::string_view type_name) const;

    // A field of the same name replaces the earlier one (a derived class re-listing it).
    void AddField(FieldInfo field);
    void AddMethod(MethodInfo method);

  private:
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
};

template <class T>
const FieldTable& FieldTableFor();

template <class T>
class TypeBuilder {
  public:
    template <class M, class U>
    requires std::is_base_of_v<U, T>
    void Field(std::string name, M U::*member) {
        static_assert(Readable<M>, "this field kind can't be set from scene data");
        table_.AddField({std::move(name), [member](void* instance, const Json& j, ReadContext& c) {
                             T* self = static_cast<T*>(instance);
                             FieldCodec<M>::Read(j, self->*member, c);
                         }});
    }

    // A field read by hand: fn(T&, const Json&, ReadContext&).
    template <class Fn>
    void Custom(std::string name, Fn fn) {
        table_.AddField({std::move(name), [fn](void* instance, const Json& j, ReadContext& c) {
                             fn(*static_cast<T*>(instance), j, c);
                         }});
    }

    // A public method scene data may call: no parameter or one; the result is ignored.
    template <class M>
    void Method(std::string name, M method) {
        static_assert(std::is_base_of_v<Object, T>, "only objects have callable methods");
        using Traits = data_detail::MemberFn<M>;
        using U = typename Traits::Class;
        static_assert(std::is_base_of_v<U, T>, "the method belongs to another class");
        static_assert(Traits::arity <= 1, "scene data calls methods with at most one argument");
        MethodInfo info;
        info.name = std::move(name);
        if constexpr (Traits::arity == 0) {
            info.arg = ArgKind::None;
            info.invoke = [method](Object* target, const Value&) {
                if (U* self = dynamic_cast<U*>(target))
                    (self->*method)();
            };
        } else {
            using P = std::tuple_element_t<0, typename Traits::Params>;
            using D = std::remove_cvref_t<P>;
            info.arg = data_detail::ArgKindOf<P>();
            info.data_type = typeid(D);
            info.arg_type_name = data_detail::ArgTypeName<D>();
            if constexpr (data_detail::ArgKindOf<P>() == ArgKind::Object)
                info.object_cast = &CastTo<typename data_detail::ObjectPointee<D>::type>;
            std::string label = info.name;
            info.invoke = [method, label](Object* target, const Value& v) {
                U* self = dynamic_cast<U*>(target);
                if (!self)
                    return;
                if (!data_detail::WithArgument<P>(v, [&](auto&& a) { (self->*method)(a); }))
                    data_detail::ReportBadArgument(label, target, data_detail::ArgKindOf<P>(), v);
            };
        }
        table_.AddMethod(std::move(info));
    }

    // Takes over the fields and methods a base class lists.
    template <class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>) void Inherit() {
        const FieldTable& base = FieldTableFor<Base>();
        for (const FieldInfo& f : base.fields()) {
            auto read = f.read;
            table_.AddField({f.name, [read](void* instance, const Json& j, ReadContext& c) {
                                 read(static_cast<Base*>(static_cast<T*>(instance)), j, c);
                             }});
        }
        for (const MethodInfo& m : base.methods())
            table_.AddMethod(m);
    }

    FieldTable Take() { return std::move(table_); }

  private:
    FieldTable table_;
};

// The field list of T, built once from T::Fields.
template <class T>
const FieldTable& FieldTableFor() {
    static const FieldTable table = [] {
        TypeBuilder<T> builder;
        if constexpr (HasFields<T>)
            T::Fields(builder);
        return builder.Take();
    }();
    return table;
}

template <IsRecord T>
struct FieldCodec<T> {
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected an object of " + TypeLabel<T>() + " fields, " + DescribeJson(j));
            return false;
        }
        FieldTableFor<T>().ReadFields(&out, j, ctx, TypeLabel<T>());
        return true;
    }
};

// ---- registry ----

enum class TypeKind { Component, Asset, Record };

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Component;
    const std::type_info* type = nullptr;
    // A new instance (components and assets).
    std::function<std::unique_ptr<Object>()> factory;
    // The object as a pointer to the registered class, for the field table.
    void* (*instance_of)(Object*) = nullptr;
    // Assets with a public OnLoaded(): run once their fields are set.
    std::function<void(Object&)> on_loaded;
    const FieldTable* table = nullptr;

    const FieldInfo* FindField(std::string_view field) const { return table->FindField(field); }
    const MethodInfo* FindMethod(std::string_view method) const {
        return table->FindMethod(method);
    }
};

const char* TypeKindName(TypeKind kind);

class TypeRegistry {
  public:
    static TypeRegistry& Instance();

    // Refuses (with an error) a name or a C++ type registered before.
    bool Add(TypeInfo info);

    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* FindFor(const std::type_info& type);
    // Registered name of an object's class, else its class name.
    static std::string NameOf(const Object& object);
    std::vector<const TypeInfo*> All() const;

  private:
    TypeRegistry() = default;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::string, const TypeInfo*, std::less<>> by_name_;
    std::map<std::type_index, const TypeInfo*> by_type_;
};

template <class T>
std::string TypeLabel() {
    if (const TypeInfo* info = TypeRegistry::FindFor(typeid(T)))
        return info->name;
    return DemangledTypeName(typeid(T));
}

namespace data_detail {

std::string UnqualifiedName(std::string_view spelled);

template <class T>
void* InstanceOf(Object* o) {
    return static_cast<void*>(dynamic_cast<T*>(o));
}

template <class T>
TypeInfo MakeObjectType(std::string name, TypeKind kind) {
    static_assert(std::is_base_of_v<Object, T>);
    static_assert(std::is_default_constructible_v<T>,
                  "registered types need a default constructor");
    TypeInfo info;
    info.name = std::move(name);
    info.kind = kind;
    info.type = &typeid(T);
    info.factory = [] { return std::unique_ptr<Object>(std::make_unique<T>()); };
    info.instance_of = &InstanceOf<T>;
    info.table = &FieldTableFor<T>();
    return info;
}

}  // namespace data_detail

template <class T>
TypeInfo MakeComponentType(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "a component type derives Component");
    return data_detail::MakeObjectType<T>(std::move(name), TypeKind::Component);
}

template <class T>
TypeInfo MakeAssetType(std::string name) {
    TypeInfo info = data_detail::MakeObjectType<T>(std::move(name), TypeKind::Asset);
    if constexpr (requires(T & t) { t.OnLoaded(); })
        info.on_loaded = [](Object& o) {
            if (T* t = dynamic_cast<T*>(&o))
                t->OnLoaded();
        };
    return info;
}

template <class T>
TypeInfo MakeRecordType(std::string name) {
    static_assert(IsRecord<T>, "a record is a plain struct with a static Fields");
    TypeInfo info;
    info.name = std::move(name);
    info.kind = TypeKind::Record;
    info.type = &typeid(T);
    info.table = &FieldTableFor<T>();
    return info;
}

struct TypeRegistrar {
    explicit TypeRegistrar(TypeInfo info) { TypeRegistry::Instance().Add(std::move(info)); }
};

}  // namespace engine

#define ENGINE_DATA_CONCAT_INNER(a, b) a##b
#define ENGINE_DATA_CONCAT(a, b) ENGINE_DATA_CONCAT_INNER(a, b)

// Registers a component under its class name ("game::Speedo" and "Speedo" both give "Speedo").
#define ENGINE_REGISTER_COMPONENT(T)                                               \
    [[maybe_unused]] static const ::engine::TypeRegistrar ENGINE_DATA_CONCAT(      \
        engine_type_registrar_, __COUNTER__) {                                     \
        ::engine::MakeComponentType<T>(::engine::data_detail::UnqualifiedName(#T)) \
    }
#define ENGINE_REGISTER_COMPONENT_AS(T, NAME)                                 \
    [[maybe_unused]] static const ::engine::TypeRegistrar ENGINE_DATA_CONCAT( \
        engine_type_registrar_, __COUNTER__) {                                \
        ::engine::MakeComponentType<T>(NAME)                                  \
    }
// Registers a data asset type (an engine::Object) under its class name.
#define ENGINE_REGISTER_ASSET(T)                                               \
    [[maybe_unused]] static const ::engine::TypeRegistrar ENGINE_DATA_CONCAT(  \
        engine_type_registrar_, __COUNTER__) {                                 \
        ::engine::MakeAssetType<T>(::engine::data_detail::UnqualifiedName(#T)) \
    }
// Registers a plain struct with a static Fields under the given name.
#define ENGINE_REGISTER_RECORD(T, NAME)                                       \
    [[maybe_unused]] static const ::engine::TypeRegistrar ENGINE_DATA_CONCAT( \
        engine_type_registrar_, __COUNTER__) {                                \
        ::engine::MakeRecordType<T>(NAME)                                     \
    }
