#pragma once

// Registered types and the field lists that scene data sets.
//
// Each class lists its fields and callable methods once, beside the class:
//
//   // speedo.h, which includes platform/data/registration.h only
//   class Speedo : public engine::Component {
//   public:
//       float speed = 1;
//       engine::Ref<engine::Transform> target;
//       void Go();
//       void SetMode(int mode);
//       static void Fields(engine::TypeBuilder<Speedo>& t);
//   };
//
//   // speedo.cpp, which includes this header
//   void Speedo::Fields(engine::TypeBuilder<Speedo>& t) {
//       t.Field("speed", &Speedo::speed);
//       t.Field("target", &Speedo::target);
//       t.Method("Go", &Speedo::Go);
//       t.Method("SetMode", &Speedo::SetMode);
//   }
//   ENGINE_REGISTER_COMPONENT(Speedo);
//   ENGINE_REGISTER_ASSET(TruckDatabase);                     // a data asset (an engine::Object)
//   ENGINE_REGISTER_RECORD(TruckDatabase::Entry, "TruckDatabase.Entry");  // a plain struct
//
// Headers stay light that way: this header brings the JSON library and every codec.
//
// Field kinds: bool; integers (whole numbers in range); float and double (any number); std::string;
// enums (by name through EnumNames<E>, else by number; numbers are accepted either way);
// glm vectors ([x, y, z] or {"x": .., "y": ..}); Quaternion (euler degrees [p, y, r] or
// {"x","y","z","w"}); std::vector<T>; std::optional<T> and std::unique_ptr<T> (null = none);
// nested records (types with a static Fields); Ref<T> to game objects, transforms, components,
// data assets and templates; Event<...> (listeners bound in scene data). Another kind is added
// by giving it a FieldCodec<T> of its own.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/data/field_codec.h"
#include "platform/scene/component.h"

namespace engine {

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
