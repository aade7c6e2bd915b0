// The traffic simulation's update for 40 and 200 cars on the town's lane graph, and a frame of
// one fixed step of the town without traffic and with 40 cars.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/traffic/lane_graph.h"
#include "platform/traffic/traffic_component.h"

namespace {

constexpr float kDt = 0.02f;

void BM_TrafficUpdate(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    engine::TestEngine test;
    engine::Ref<engine::LaneGraph> graph =
        test.assets().Load<engine::LaneGraph>("scenes/TownLanes.json");
    if (!graph)
        return state.SkipWithError("no lane graph");
    engine::TrafficSettings settings;
    settings.maxCars = static_cast<int>(state.range(0));
    // The whole town is inside the ring, so the budget fills.
    settings.spawnMaxRadius = 400;
    settings.despawnRadius = 400;
    engine::TrafficSimulation sim(graph->lanes, settings);
    for (int step = 0; step < 3000 && static_cast<int>(sim.cars().size()) < settings.maxCars;
         ++step)
        sim.Step(kDt, {}, {0, 0, 1});
    for (int step = 0; step < 500; ++step)
        sim.Step(kDt, {}, {0, 0, 1});
    for (auto _ : state)
        sim.Step(kDt, {}, {0, 0, 1});
    state.counters["cars"] = static_cast<double>(sim.cars().size());
}
BENCHMARK(BM_TrafficUpdate)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);

// One frame of exactly one fixed step of the town; the argument is the car budget (0: the
// traffic object switched off).
void BM_TownFixedStep(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    engine::TestEngine test({.assets_root = {}, .project_file = "project.json"});
    if (!test.LoadScene("Town"))
        return state.SkipWithError("the town does not load");
    auto* traffic = engine::FindFirstObjectOfType<engine::TrafficComponent>();
    if (!traffic)
        return state.SkipWithError("no traffic in the town");
    traffic->maxCars = static_cast<int>(state.range(0));
    traffic->spawnMaxRadius = 400;
    traffic->despawnRadius = 400;
    if (state.range(0) == 0)
        traffic->gameObject()->SetActive(false);
    test.StepSeconds(5, kDt);
    for (auto _ : state)
        test.Step(1, kDt);
    state.counters["cars"] = static_cast<double>(traffic->carObjectCount());
}
BENCHMARK(BM_TownFixedStep)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
