#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/java_runtime.h"

namespace engine {

// The bridge to the phone's runtime: a class or an object reached by name, owning its handle
// and releasing it when it goes out of scope, also when an error unwinds. A missing class,
// field or method, or no runtime at all, throws JavaError with a message.
//
//   JavaObject version = JavaObject::FindClass("android.os.Build$VERSION");
//   int level = version.GetStaticInt("SDK_INT");
class JavaObject {
  public:
    JavaObject() = default;
    JavaObject(JavaRuntime* runtime, JavaHandle handle) : runtime_(runtime), handle_(handle) {}
    ~JavaObject() { Release(); }
    JavaObject(JavaObject&& o) noexcept;
    JavaObject& operator=(JavaObject&& o) noexcept;
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    // The current engine's runtime; throws JavaError when there is none.
    static JavaRuntime& Runtime();

    static JavaObject FindClass(std::string_view name);
    static JavaObject New(std::string_view type, std::initializer_list<JavaArg> args = {});
    static JavaObject CurrentActivity();

    // Static fields of a class.
    int32_t GetStaticInt(std::string_view field) const;
    std::string GetStaticString(std::string_view field) const;
    JavaObject GetStaticObject(std::string_view field) const;

    // Methods: no result, a number, a string, an object (null gives an empty handle).
    void Call(std::string_view method, std::initializer_list<JavaArg> args = {}) const;
    int32_t CallInt(std::string_view method, std::initializer_list<JavaArg> args = {}) const;
    std::string CallString(std::string_view method, std::initializer_list<JavaArg> args = {}) const;
    JavaObject CallObject(std::string_view method, std::initializer_list<JavaArg> args = {}) const;

    // As an argument of another call.
    JavaArg arg() const { return JavaRef{handle_}; }
    JavaHandle handle() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }
    void Release() noexcept;

  private:
    JavaRuntime& Live(std::string_view what) const;
    JavaResult Invoke(std::string_view method, std::initializer_list<JavaArg> args) const;
    JavaObject Adopt(JavaResult result, std::string_view what) const;

    JavaRuntime* runtime_ = nullptr;
    JavaHandle handle_ = 0;
};

}  // namespace engine
