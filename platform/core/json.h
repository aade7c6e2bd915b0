#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects a file may have (the game's own files nest 15 deep).
inline constexpr int kMaxJsonDepth = 1000;

// Parses JSON from outside the game (every file reader uses it): nothing, with *error set, for
// malformed text, a number out of range, or nesting deeper than kMaxJsonDepth, so no file can
// exhaust the stack of code that walks the value.
std::optional<Json> ParseJson(std::string_view text, bool allow_comments, std::string* error);

// The value in at most 40 characters, never walking more of it than that: its compact text when
// short, else "an object", "an array of 12" or the first characters of a scalar and "...".
std::string BriefJson(const Json& value);
// "got 1.5", "got \"fast\"", "got an object": the tail of a wrong-kind message.
std::string DescribeJson(const Json& value);

}  // namespace engine
