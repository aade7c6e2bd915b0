// Scene changes behind the loading overlay on the real game, headless with OpenGL offscreen: the
// loading work of a change (reading the scene, building it, its first frame; the fades and the
// bar's real-time filling left out), and the process start to the first frame of the first
// scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/app/application.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas_group.h"
#include "shell/loading_screen.h"
#include "shell/start_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrameLimit = 1200;

engine::ApplicationOptions Options(const engine::testing::TempFolder& data) {
    engine::ApplicationOptions o;
    o.assets_root = engine::TestEngine::DefaultAssetsRoot();
    o.data_folder = data.path();
    o.headless = true;
    o.load_start_scene = game::LoadStartScene;
    return o;
}

std::string ActiveScene() {
    const engine::Scene* s = engine::SceneManager::GetActiveScene();
    return s ? s->name : std::string();
}

// Runs frames until `scene` is active: the time of the frames in which the load did its work
// (the one that read the scene, and the one that built it and ran its first frame), and of all
// of them.
struct ChangeTimes {
    double work = 0;
    double total = 0;
};
ChangeTimes RunUntilScene(engine::Engine& engine, const std::string& scene) {
    ChangeTimes times;
    for (int i = 0; i < kFrameLimit && ActiveScene() != scene; ++i) {
        game::LoadingScreen* overlay = game::LoadingScreen::Instance();
        const auto op = overlay ? overlay->operation() : nullptr;
        const float progress = op ? op->progress() : 0;
        const auto start = Clock::now();
        engine.Frame(kDt);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        times.total += seconds;
        if (op && (op->progress() != progress || op->IsDone()))
            times.work += seconds;
    }
    return times;
}

void FinishFade(engine::Engine& engine) {
    for (int i = 0; i < kFrameLimit; ++i) {
        game::LoadingScreen* overlay = game::LoadingScreen::Instance();
        if (!overlay ||
            (!overlay->loading() && overlay->canvasGroup && overlay->canvasGroup->alpha == 0))
            return;
        engine.Frame(kDt);
    }
}

// From a click on a scene button in `from` to the first frame of `to`.
void SceneChange(benchmark::State& state, const std::string& from, const std::string& to) {
    engine::Log::SetTerminalOutput(false);
    engine::testing::TempFolder data;
    engine::ApplicationOptions o = Options(data);
    o.start_scene = from;
    engine::Application app(std::move(o));
    if (!app.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    engine::Engine& engine = app.engine();
    RunUntilScene(engine, from);
    FinishFade(engine);
    double total = 0;
    for (auto _ : state) {
        game::LoadingScreen::LoadSceneAsync(to);
        const ChangeTimes change = RunUntilScene(engine, to);
        state.SetIterationTime(change.work);
        total += change.total;
        state.PauseTiming();
        FinishFade(engine);
        game::LoadingScreen::LoadSceneAsync(from);
        RunUntilScene(engine, from);
        FinishFade(engine);
        state.ResumeTiming();
    }
    state.counters["all_frames_ms"] = benchmark::Counter(total * 1000 / state.iterations());
}

void BM_SceneChangeGarageToTown(benchmark::State& state) {
    SceneChange(state, "Garage", "Town");
}
BENCHMARK(BM_SceneChangeGarageToTown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SceneChangeTownToGarage(benchmark::State& state) {
    SceneChange(state, "Town", "Garage");
}
BENCHMARK(BM_SceneChangeTownToGarage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// From the application's construction (the project read, the window or offscreen screen
// opened) to the first frame of the first scene, through the overlay; the work of those frames
// and the wall time of all of them (the overlay's real-time fade and bar at 1/60 s a frame).
void BM_StartToGarage(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    double total = 0;
    for (auto _ : state) {
        engine::testing::TempFolder data;
        const auto start = Clock::now();
        std::optional<engine::Application> app;
        app.emplace(Options(data));
        if (!app->Start()) {
            state.SkipWithError("the game did not start");
            return;
        }
        const double opening = std::chrono::duration<double>(Clock::now() - start).count();
        const std::string first = *app->engine().project().SceneName(0);
        const ChangeTimes change = RunUntilScene(app->engine(), first);
        state.SetIterationTime(opening + change.work);
        total += opening + change.total;
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["all_frames_ms"] = benchmark::Counter(total * 1000 / state.iterations());
}
BENCHMARK(BM_StartToGarage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
