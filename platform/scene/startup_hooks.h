#pragma once

#include <functional>
#include <string>

namespace engine {

// Routines that run once per start of the game, when the engine exists and before the first
// scene loads (the application runs them). Layers above register theirs at static
// initialisation:
//
//   ENGINE_RUN_BEFORE_FIRST_SCENE(QualityBootstrap::ApplySavedQualityEarly);
//
// They run in registration order; one that throws is logged as an error and the next runs.
class StartupHooks {
  public:
    static void Add(std::string name, std::function<void()> hook);
    static void RunBeforeFirstScene();
};

struct StartupHookRegistrar {
    StartupHookRegistrar(const char* name, std::function<void()> hook) {
        StartupHooks::Add(name, std::move(hook));
    }
};

}  // namespace engine

#define ENGINE_STARTUP_CONCAT_INNER(a, b) a##b
#define ENGINE_STARTUP_CONCAT(a, b) ENGINE_STARTUP_CONCAT_INNER(a, b)
#define ENGINE_RUN_BEFORE_FIRST_SCENE(fn)                                               \
    [[maybe_unused]] static const ::engine::StartupHookRegistrar ENGINE_STARTUP_CONCAT( \
        engine_startup_hook_, __COUNTER__) {                                            \
#fn, [] { fn(); }                                                               \
    }
