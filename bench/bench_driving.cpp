// The truck controller's own physics step, and a whole fixed step of the driving test scene.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation of the process, so a benchmark can show that a step makes none.
// GCC cannot see that these replace the global pair and warns about malloc against delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct DrivingScene {
    DrivingScene() : test({.assets_root = {}, .project_file = "project.json"}) {
        engine::Log::SetTerminalOutput(false);
        test.LoadScene("DrivingTest");
        truck = engine::FindFirstObjectOfType<game::SimpleCarController_Mobile>();
        test.StepSeconds(1.0f, 0.02f);
        truck->SetThrottle(0.6f);
        truck->SetSteerAxis(0.3f);
        truck->SteeringWheelHold(true);
    }
    engine::TestEngine test;
    game::SimpleCarController_Mobile* truck = nullptr;
};

void BM_ControllerStep(benchmark::State& state) {
    DrivingScene scene;
    if (!scene.truck)
        return state.SkipWithError("no truck in the scene");
    long before = allocations.load();
    for (auto _ : state)
        scene.truck->FixedUpdate();
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ControllerStep);

// One frame of exactly one fixed step: the truck driving among 50 dynamic boxes.
void BM_DrivingSceneFixedStep(benchmark::State& state) {
    DrivingScene scene;
    if (!scene.truck)
        return state.SkipWithError("no truck in the scene");
    for (int i = 0; i < 50; ++i)
        engine::physics_test::MakeBox({-20.0f + (i % 10) * 4.0f, 1.0f + (i / 10) * 1.2f, 40.0f},
                                      engine::Vector3(1), 20);
    scene.test.StepSeconds(0.5f, 0.02f);
    for (auto _ : state)
        scene.test.Step(1, 0.02f);
}
BENCHMARK(BM_DrivingSceneFixedStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
