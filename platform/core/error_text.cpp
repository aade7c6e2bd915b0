/*
 * Builds log text from an exception's dynamic type and its message, falling back to the mangled
 * name when demangling fails.
 */
#include "platform/core/error_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

std::string FullErrorText(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    const std::string type = status == 0 && demangled ? demangled.get() : mangled;
    return type + ": " + error.what();
}

}  // namespace engine
