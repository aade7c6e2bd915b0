// The traffic simulation's update for 40 and 200 cars on the town's lane graph, without and
// with the player's truck driving among them, and a frame of one fixed step of the town
// without traffic and with 40 cars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/traffic/lane_graph.h"
#include "platform/traffic/traffic_component.h"

namespace {

constexpr float kDt = 0.02f;

// The truck up and down the avenue through the town's middle at 10 m/s, or none.
std::optional<engine::TrafficObstacle> Truck(bool with, int step) {
    if (!with)
        return std::nullopt;
    engine::TrafficObstacle truck;
    const float z = std::fmod(step * kDt * 10, 560.0f);
    const bool north = z < 280;
    truck.position = {31, 0, north ? z - 140 : 420 - z};
    truck.forward = {0, 0, north ? 1.0f : -1.0f};
    truck.velocity = truck.forward * 10.0f;
    return truck;
}

void BM_TrafficUpdate(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    engine::TestEngine test;
    engine::Ref<engine::LaneGraph> graph =
        test.assets().Load<engine::LaneGraph>("scenes/TownLanes.json");
    if (!graph)
        return state.SkipWithError("no lane graph");
    engine::TrafficSettings settings;
    settings.maxCars = static_cast<int>(state.range(0));
    const bool with_truck = state.range(1) != 0;
    // The whole town is inside the ring, so the budget fills.
    settings.spawnMaxRadius = 400;
    settings.despawnRadius = 400;
    engine::TrafficSimulation sim(graph->lanes, settings);
    int step = 0;
    for (; step < 3000 && static_cast<int>(sim.cars().size()) < settings.maxCars; ++step)
        sim.Step(kDt, {}, {0, 0, 1}, Truck(with_truck, step));
    for (int warm = 0; warm < 500; ++warm, ++step)
        sim.Step(kDt, {}, {0, 0, 1}, Truck(with_truck, step));
    for (auto _ : state) {
        sim.Step(kDt, {}, {0, 0, 1}, Truck(with_truck, step));
        ++step;
    }
    state.counters["cars"] = static_cast<double>(sim.cars().size());
}
BENCHMARK(BM_TrafficUpdate)
    ->ArgNames({"cars", "truck"})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMicrosecond);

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
    state.counters["cars"] = static_cast<double>(traffic->CarObjectCount());
}
BENCHMARK(BM_TownFixedStep)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
