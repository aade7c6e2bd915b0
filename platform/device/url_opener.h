#pragma once

#include <string_view>

namespace engine {

// Opens a web address with the system's handler (xdg-open), started through the engine's
// ProcessLauncher with the address as one argument, never through a shell. An address that the
// handler would read as an option (a leading "-") or that holds control characters is refused
// with a warning. False when nothing was started.
bool OpenUrl(std::string_view url);

}  // namespace engine
