/*
 * Gives each object the next id and a life block shared with its Refs, which the destructor marks
 * as gone, and reads class names from run-time type information.
 */
#include "platform/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace engine {

namespace {
uint64_t next_instance_id = 1;
}

Object::Object() : life_(std::make_shared<LifeBlock>()), instance_id_(next_instance_id++) {
    life_->target = this;
}

Object::~Object() {
    life_->alive = false;
    life_->target = nullptr;
}

std::string Object::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = status == 0 && demangled ? demangled : mangled;
    // The demangled name is allocated with malloc, and freeing null is harmless.
    std::free(demangled);
    // Keeps what follows the last "::", so engine::Object becomes Object.
    auto colon = result.rfind("::");
    return colon == std::string::npos ? result : result.substr(colon + 2);
}

}  // namespace engine
