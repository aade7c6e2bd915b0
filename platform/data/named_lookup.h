#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/object.h"

namespace engine {

// Reaching a registered type's instance and calling its methods by name at run time, for code
// that must not link against the type (a game part that only knows the names).
//
//   ENGINE_REGISTER_STATIC_PROPERTY(InterstitialAdManager, "Instance",
//                                   [] { return InterstitialAdManager::Instance.get(); });
//   NamedLookup::Call("InterstitialAdManager", "Instance", "ShowInterstitial");
class NamedLookup {
  public:
    using Getter = std::function<Object*()>;

    // Refuses (with an error) a property registered before under the same type and name.
    static bool AddStaticProperty(std::string type, std::string property, Getter getter);
    // The property's current value; none when it is unknown, unset or destroyed.
    static Object* StaticProperty(std::string_view type, std::string_view property);
    // The property's value, else the first active object's component of that registered type;
    // none when neither is there.
    static Object* FindInstance(std::string_view type, std::string_view property);
    // Calls the registered method without arguments on FindInstance; false when the type, the
    // instance or the method is missing.
    static bool Call(std::string_view type, std::string_view property, std::string_view method);
};

struct StaticPropertyRegistrar {
    StaticPropertyRegistrar(std::string type, std::string property, NamedLookup::Getter getter) {
        NamedLookup::AddStaticProperty(std::move(type), std::move(property), std::move(getter));
    }
};

}  // namespace engine

#define ENGINE_NAMED_LOOKUP_CONCAT_INNER(a, b) a##b
#define ENGINE_NAMED_LOOKUP_CONCAT(a, b) ENGINE_NAMED_LOOKUP_CONCAT_INNER(a, b)
// Registers a static property of a type registered under TYPE_NAME; GETTER returns an Object*.
#define ENGINE_REGISTER_STATIC_PROPERTY(TYPE_NAME, PROPERTY, GETTER)                            \
    [[maybe_unused]] static const ::engine::StaticPropertyRegistrar ENGINE_NAMED_LOOKUP_CONCAT( \
        engine_static_property_, __COUNTER__) {                                                 \
        TYPE_NAME, PROPERTY, GETTER                                                             \
    }
