/*
 * Keeps named routines in a list and runs them one after another in the order they were added. The
 * list is not emptied afterwards, so a second RunBeforeFirstScene call would run them again.
 */
#include "platform/scene/startup_hooks.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace engine {

namespace {

struct Hook {
    std::string name;
    std::function<void()> run;
};

// Made on first use: registrars run during static initialisation in any order.
std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}

}  // namespace

void StartupHooks::Add(std::string name, std::function<void()> hook) {
    Hooks().push_back({std::move(name), std::move(hook)});
}

void StartupHooks::RunBeforeFirstScene() {
    for (const Hook& hook : Hooks()) {
        try {
            hook.run();
        } catch (const std::exception& e) {
            Log::Error("[App] Start-up step " + hook.name + " failed: " + e.what());
        } catch (...) {
            // A thrown value that is not a std::exception offers no message to log.
            Log::Error("[App] Start-up step " + hook.name + " failed");
        }
    }
}

}  // namespace engine
