// The game's town on a delivery: the truck driving with its cargo mounted on the load bed,
// among every mission zone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "driving/simple_car_controller_mobile.h"
#include "missions/mission_manager.h"
#include "missions/mission_trigger.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace {

struct TownDelivery {
    TownDelivery() : test({.assets_root = {}, .project_file = "project.json"}) {
        engine::Log::SetTerminalOutput(false);
        if (!test.LoadScene("Town")) {
            error = "the Town scene did not load";
            return;
        }
        test.StepSeconds(1.0f, 0.02f);
        engine::GameObject* player = engine::FindWithTag("Player");
        auto* truck = player ? player->GetComponent<game::SimpleCarController_Mobile>() : nullptr;
        game::MissionManager* manager = game::MissionManager::Instance();
        zones = engine::FindObjectsOfType<game::MissionTrigger>(true);
        if (!truck || !manager || zones.empty()) {
            error = "no truck, mission manager or zone in the town";
            return;
        }
        if (!manager->TryStartMission(zones.front()->mission.get(), player) ||
            !manager->spawnedCargoInstance) {
            error = "the delivery did not start with its cargo";
            return;
        }
        truck->SetThrottle(0.5f);
        truck->SteeringWheelHold(true);
        truck->SetSteerAxis(0.2f);
        test.StepSeconds(1.0f, 0.02f);
    }
    engine::TestEngine test;
    std::vector<game::MissionTrigger*> zones;
    std::string error;
};

// Only the fixed step: FixedUpdate of every component, then the physics step with its trigger
// and contact callbacks.
void BM_TownDeliveryFixedStep(benchmark::State& state) {
    TownDelivery town;
    if (!town.error.empty())
        return state.SkipWithError(town.error.c_str());
    engine::Engine& e = town.test.engine();
    for (auto _ : state) {
        e.world().RunFixedUpdate();
        for (const auto& step : e.physics_step)
            step(0.02f);
    }
    state.counters["zones"] = static_cast<double>(town.zones.size());
}
BENCHMARK(BM_TownDeliveryFixedStep)->Unit(benchmark::kMicrosecond);

// A whole frame of exactly one fixed step, as the driving scene's frame is measured.
void BM_TownDeliveryFrame(benchmark::State& state) {
    TownDelivery town;
    if (!town.error.empty())
        return state.SkipWithError(town.error.c_str());
    for (auto _ : state)
        town.test.Step(1, 0.02f);
}
BENCHMARK(BM_TownDeliveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
