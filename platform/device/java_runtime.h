#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// A failure inside the phone's runtime (a missing class, field or method, a refused call, an
// I/O error), with a message such as "NoSuchFieldError: ...". Bridge calls throw it.
class JavaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A handle the runtime gave out for a class or an object; 0 is null.
using JavaHandle = int64_t;

struct JavaNull {};
struct JavaInt {
    int32_t value = 0;
};
struct JavaLong {
    int64_t value = 0;
};
struct JavaRef {
    JavaHandle handle = 0;
};

// One argument of a call: null, a string, a 32-bit (Integer) or 64-bit (Long) number, an
// object, or a byte array (borrowed for the call).
using JavaArg =
    std::variant<JavaNull, std::string, JavaInt, JavaLong, JavaRef, std::span<const uint8_t>>;

// What a call or a field read gives back: nothing or null, a boolean, a number, a string or a
// new handle to an object, which the caller owns and releases.
using JavaResult = std::variant<JavaNull, bool, JavaInt, JavaLong, std::string, JavaRef>;

// The phone's runtime as the bridge sees it. Every call may throw JavaError.
class JavaRuntime {
  public:
    virtual ~JavaRuntime() = default;
    virtual JavaHandle FindClass(std::string_view name) = 0;
    virtual JavaHandle CurrentActivity() = 0;
    virtual JavaResult GetStatic(JavaHandle type, std::string_view field) = 0;
    virtual JavaHandle New(std::string_view type, std::span<const JavaArg> args) = 0;
    virtual JavaResult Call(JavaHandle object, std::string_view method,
                            std::span<const JavaArg> args) = 0;
    // Lets go of one handle; unknown and null handles are ignored.
    virtual void Release(JavaHandle handle) noexcept = 0;
};

}  // namespace engine
