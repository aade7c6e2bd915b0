#pragma once

#include <string_view>

#include "platform/core/ref.h"
#include "platform/data/template.h"

namespace engine {

// Built-in resources: the templates of the assets folder's "resources/" folder, found by name
// in the current asset database.
namespace Resources {

inline constexpr const char* kFolder = "resources";

// "resources/<name>.json"; none, without a log, when there is no such file (or no database). A
// file that is there but damaged is logged by the database.
Ref<Template> LoadTemplate(std::string_view name);

}  // namespace Resources

}  // namespace engine
