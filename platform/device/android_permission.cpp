/*
 * Forwards permission questions to the desktop runtime of the current engine, looked up anew on
 * each call, so nothing is cached here.
 */
#include "platform/device/android_permission.h"

#include "platform/device/desktop_android_runtime.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

// Null without a current engine or when the runtime is marked absent; callers need one test.
DesktopAndroidRuntime* Runtime() {
    Engine* engine = Engine::CurrentOrNull();
    DesktopAndroidRuntime* rt = engine ? &engine->GetService<DesktopAndroidRuntime>() : nullptr;
    return rt && rt->present() ? rt : nullptr;
}

}  // namespace

bool AndroidPermission::HasUserAuthorizedPermission(std::string_view permission) {
    DesktopAndroidRuntime* rt = Runtime();
    return rt && rt->HasPermission(permission);
}

void AndroidPermission::RequestUserPermission(std::string_view permission) {
    if (DesktopAndroidRuntime* rt = Runtime())
        rt->RequestPermission(permission);
}

}  // namespace engine
