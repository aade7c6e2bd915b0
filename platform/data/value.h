#pragma once

#include <any>
#include <string>
#include <variant>

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace engine {

// The argument a scene-data call passes to a method: nothing, a constant, an object, or the
// event's own argument when it is of no other kind (held in the std::any).
using Value = std::variant<std::monostate, int, float, bool, std::string, Ref<Object>, std::any>;

// What a registered method takes; the order follows the alternatives of Value.
enum class ArgKind { None, Int, Float, Bool, String, Object, EventData };

inline ArgKind KindOf(const Value& v) {
    return static_cast<ArgKind>(v.index());
}

inline const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::String:
            return "string";
        case ArgKind::Object:
            return "object";
        case ArgKind::EventData:
            return "event data";
    }
    return "?";
}

}  // namespace engine
