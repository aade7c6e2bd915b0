/*
 * Turns access by name into calls on the current engine's runtime, and its variant results into
 * C++ types. The static makers fetch the runtime and wrap the handle it returns. Instance methods
 * pass through Live, which refuses a null object, and then Expect or Adopt checks the kind of the
 * result. A handle that arrives in a result is either wrapped in a new JavaObject or released,
 * also when its kind is wrong.
 */
#include "platform/device/java_object.h"

#include <utility>

#include "platform/device/desktop_android_runtime.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

std::string KindOf(const JavaResult& r) {
    // The names follow the order of the alternatives in JavaResult, because index() picks one; a
    // change there needs the same change here.
    static constexpr const char* kNames[] = {"null", "boolean", "int", "long", "String", "Object"};
    return kNames[r.index()];
}

// The result as T; any other kind throws, after letting go of an object it holds.
template <class T>
T Expect(JavaRuntime& rt, JavaResult r, std::string_view what, const char* wanted) {
    // Kinds are not converted: a long where an int is wanted throws "... gave long, not an int".
    if (T* v = std::get_if<T>(&r))
        return std::move(*v);
    if (const JavaRef* ref = std::get_if<JavaRef>(&r))
        rt.Release(ref->handle);
    throw JavaError("ClassCastException: " + std::string(what) + " gave " + KindOf(r) + ", not " +
                    wanted);
}

}  // namespace

// The source is left null, so its destructor releases nothing.
JavaObject::JavaObject(JavaObject&& o) noexcept
    : runtime_(std::exchange(o.runtime_, nullptr)), handle_(std::exchange(o.handle_, 0)) {}

JavaObject& JavaObject::operator=(JavaObject&& o) noexcept {
    // Without this test a self-move would release the handle it should keep.
    if (this != &o) {
        Release();
        runtime_ = std::exchange(o.runtime_, nullptr);
        handle_ = std::exchange(o.handle_, 0);
    }
    return *this;
}

void JavaObject::Release() noexcept {
    if (runtime_ && handle_)
        runtime_->Release(handle_);
    // Clearing the handle makes a second Release do nothing, and Live then refuses the object.
    handle_ = 0;
}

// Looked up anew by each static maker, while an object keeps the pointer it was made with; the
// runtime must therefore outlive its objects.
JavaRuntime& JavaObject::Runtime() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        throw JavaError("No Android runtime: no engine is running");
    return engine->GetService<DesktopAndroidRuntime>();
}

JavaObject JavaObject::FindClass(std::string_view name) {
    JavaRuntime& rt = Runtime();
    return JavaObject(&rt, rt.FindClass(name));
}

JavaObject JavaObject::New(std::string_view type, std::initializer_list<JavaArg> args) {
    JavaRuntime& rt = Runtime();
    return JavaObject(&rt, rt.New(type, std::span<const JavaArg>(args.begin(), args.size())));
}

JavaObject JavaObject::CurrentActivity() {
    JavaRuntime& rt = Runtime();
    return JavaObject(&rt, rt.CurrentActivity());
}

JavaRuntime& JavaObject::Live(std::string_view what) const {
    if (!runtime_ || !handle_)
        throw JavaError("NullPointerException: " + std::string(what) + " on a null object");
    return *runtime_;
}

JavaObject JavaObject::Adopt(JavaResult result, std::string_view what) const {
    // Null is a valid answer here and gives an empty object, while the int and string readers
    // throw on it.
    if (std::holds_alternative<JavaNull>(result))
        return {};
    return JavaObject(runtime_,
                      Expect<JavaRef>(*runtime_, std::move(result), what, "an Object").handle);
}

int32_t JavaObject::GetStaticInt(std::string_view field) const {
    JavaRuntime& rt = Live(field);
    return Expect<JavaInt>(rt, rt.GetStatic(handle_, field), field, "an int").value;
}

std::string JavaObject::GetStaticString(std::string_view field) const {
    JavaRuntime& rt = Live(field);
    return Expect<std::string>(rt, rt.GetStatic(handle_, field), field, "a String");
}

JavaObject JavaObject::GetStaticObject(std::string_view field) const {
    return Adopt(Live(field).GetStatic(handle_, field), field);
}

JavaResult JavaObject::Invoke(std::string_view method, std::initializer_list<JavaArg> args) const {
    // The span borrows the caller's argument list, which lives only until the calling expression
    // ends.
    return Live(method).Call(handle_, method, std::span<const JavaArg>(args.begin(), args.size()));
}

void JavaObject::Call(std::string_view method, std::initializer_list<JavaArg> args) const {
    // A result nobody asked for is still released.
    JavaResult r = Invoke(method, args);
    // runtime_ is set at this point, since Invoke throws on a null object.
    if (const JavaRef* ref = std::get_if<JavaRef>(&r))
        runtime_->Release(ref->handle);
}

int32_t JavaObject::CallInt(std::string_view method, std::initializer_list<JavaArg> args) const {
    return Expect<JavaInt>(*runtime_, Invoke(method, args), method, "an int").value;
}

std::string JavaObject::CallString(std::string_view method,
                                   std::initializer_list<JavaArg> args) const {
    return Expect<std::string>(*runtime_, Invoke(method, args), method, "a String");
}

JavaObject JavaObject::CallObject(std::string_view method,
                                  std::initializer_list<JavaArg> args) const {
    return Adopt(Invoke(method, args), method);
}

}  // namespace engine
