#pragma once

// Reading field values from scene data: where a value is read (ReadContext) and the codec of
// each field kind (FieldCodec<T>). The field kinds are listed in type_registry.h.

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
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/data/value.h"

namespace engine {

class AssetDatabase;
class FieldTable;
struct MethodInfo;

// ---- names ----

// The class name of a C++ type without namespaces ("game::Wallet" -> "Wallet").
std::string DemangledTypeName(const std::type_info& type);
// Registered name of a type, else its class name.
std::string RegisteredTypeName(const std::type_info& type);

template <class T>
std::string TypeLabel() {
    return RegisteredTypeName(typeid(T));
}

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
    void SetAssets(AssetDatabase* db) { assets_ = db; }
    // "component Speedo" or "asset TruckDatabase".
    void SetType(std::string type) { type_ = std::move(type); }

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

}  // namespace engine
