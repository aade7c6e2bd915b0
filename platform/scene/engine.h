#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace engine {

class PreferenceStore;

struct EngineOptions {
    // Empty: an in-memory store (tests). Otherwise the preference file to use.
    std::filesystem::path prefs_file;
    ProjectSettings project;
    // Empty: DataFolder(). Where the game keeps its saved files.
    std::filesystem::path data_folder = {};
};

// One running game: world, clocks, routines, scenes, preferences, services. It is current
// (reached by the static facades) for its lifetime.
class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    World& world() { return *world_; }
    TimeState& time() { return time_; }
    RoutineScheduler& routines() { return *routines_; }
    SceneSystem& scenes() { return *scenes_; }
    PreferenceStore& prefs() { return *prefs_; }
    ProjectSettings& project() { return project_; }
    MainThreadQueue& main_thread_queue() { return queue_; }
    // The persistent data folder: the option's, else DataFolder() as the environment gives it.
    std::filesystem::path DataFolder() const;

    // Runs one frame that took `real_dt` seconds of real time.
    void Frame(float real_dt);
    void RunFrames(int count, float real_dt = 1.0f / 60.0f);
    // True while the frame's render phase runs (no game code runs then).
    bool rendering() const { return rendering_; }

    // The game has focus while its window has and nothing holds it (a chooser or a full-screen
    // panel in front, as on a phone). Changes reach the components at the next frame's start,
    // each change in order (a loss and a regain in one frame are both seen); a repeat of the
    // last value is dropped.
    void SetFocus(bool focused);
    void HoldFocus();
    void ReleaseFocus();
    void RequestQuit() { quit_requested_ = true; }
    bool QuitRequested() const { return quit_requested_; }

    // A per-engine service of a layer above the runtime (physics world, audio mixer, input),
    // made on first use as T(Engine&) and destroyed after the world's objects.
    template <class T>
    T& GetService();
    template <class T>
    T* FindService() const;

    // Hooks for the layers above the runtime, in frame order. A hook may add hooks (a service
    // made on first use inside one): the phases loop by index.
    std::vector<std::function<void()>> input_phase;         // platform events
    std::vector<std::function<void()>> before_fixed_steps;  // every frame, before the steps
    std::vector<std::function<void()>> fixed_step_start;    // each fixed step, before FixedUpdate
    std::vector<std::function<void(float)>> physics_step;   // each fixed step, after FixedUpdate
    std::vector<std::function<void()>> after_fixed_steps;   // every frame, after the steps
    std::vector<std::function<void()>> after_update;        // after Update and routines
    std::vector<std::function<void()>> render_phase;
    std::vector<std::function<void()>> shutdown;

  private:
    struct ServiceBase {
        virtual ~ServiceBase() = default;
    };
    template <class T>
    struct ServiceHolder : ServiceBase {
        explicit ServiceHolder(Engine& e) : value(e) {}
        T value;
    };

    EngineOptions options_;
    ProjectSettings project_;
    TimeState time_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<World> world_;
    std::unique_ptr<SceneSystem> scenes_;
    MainThreadQueue queue_;
    double fixed_accumulator_ = 0;
    void FocusChanged();

    std::vector<bool> pending_focus_;
    bool focus_value_ = true;
    bool window_focused_ = true;
    int focus_holds_ = 0;
    bool quit_requested_ = false;
    bool rendering_ = false;
    Engine* previous_ = nullptr;
    std::vector<std::pair<std::type_index, std::unique_ptr<ServiceBase>>> services_;
};

template <class T>
T& Engine::GetService() {
    if (T* found = FindService<T>())
        return *found;
    auto holder = std::make_unique<ServiceHolder<T>>(*this);
    T& value = holder->value;
    services_.emplace_back(std::type_index(typeid(T)), std::move(holder));
    return value;
}

template <class T>
T* Engine::FindService() const {
    for (const auto& [type, service] : services_)
        if (type == typeid(T))
            return &static_cast<ServiceHolder<T>*>(service.get())->value;
    return nullptr;
}

}  // namespace engine
