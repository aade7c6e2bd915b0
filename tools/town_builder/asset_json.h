#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace game {

// Generated data keeps its keys in the order they were written.
using Json = nlohmann::ordered_json;

// The JSON text of a generated asset: two-space indents, short objects and arrays on one line,
// long lists of numbers wrapped, a newline at the end. The same value always gives the same text.
std::string DumpAssetJson(const Json& value);

// A number rounded to a tenth of a millimetre, so the files hold no float noise.
double Tidy(double value);

}  // namespace game
