#pragma once

// What a class header needs to take part in scene data, without the JSON library or the codecs:
// the declaration of its field list (`static void Fields(engine::TypeBuilder<T>& t);`, defined
// in the .cpp, which includes platform/data/type_registry.h), the names of an enum's values
// (EnumNames) and the declaration of a codec of its own (FieldCodec). The field kinds and the
// registration macros are described in type_registry.h.

#include <array>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::json;

class ReadContext;

template <class T>
class TypeBuilder;

// FieldCodec<T>::Read(const Json&, T&, ReadContext&) -> bool; see field_codec.h.
template <class T>
struct FieldCodec;

// Names an enum's values for scene data: `static constexpr std::array names = {"A", "B"};`
// (the value is the index), or an array of std::pair<E, const char*> for enums with set values.
template <class E>
struct EnumNames;

}  // namespace engine
