#pragma once

#include <exception>
#include <string>

namespace engine {

// An error's full text for a log line: its demangled type, then its message
// ("std::runtime_error: disk full").
std::string FullErrorText(const std::exception& error);

}  // namespace engine
