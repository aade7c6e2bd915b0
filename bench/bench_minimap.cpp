// The whole town frame at 1280 x 720 on the offscreen device (Mesa's software renderer when
// there is no GPU) with the driving interface drawn: with the minimap camera drawing into its
// target, and with it switched off, so the difference is the minimap's own cost.
#include <benchmark/benchmark.h>

#include <memory>

#include <epoxy/gl.h>

#include "bench/town_on_device.h"
#include "minimap/minimap_camera_follow.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/world.h"
#include "platform/uidraw/ui_renderer.h"

namespace {

using namespace engine;

void TownFrame(benchmark::State& state, bool minimap) {
    bench::TownOnDevice town;
    if (!town.Start(bench::SharedContext(), state, true))
        return;
    auto* map = town.te->world().FindFirst<game::MinimapCameraFollow>(true);
    if (!map || !map->camera()) {
        state.SkipWithError("the town has no minimap camera");
        return;
    }
    map->camera()->set_enabled(minimap);
    town.te->Step(30);
    for (auto _ : state) {
        town.te->Step();
        glFinish();
    }
    state.counters["cameras"] = town.system->last_frame_stats().cameras;
    state.counters["draw_calls"] = town.system->last_frame_stats().draw_calls;
    state.SetLabel(bench::SharedContext()->renderer());
}

void BM_TownFrameWithMinimap(benchmark::State& state) {
    TownFrame(state, true);
}
BENCHMARK(BM_TownFrameWithMinimap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TownFrameWithoutMinimap(benchmark::State& state) {
    TownFrame(state, false);
}
BENCHMARK(BM_TownFrameWithoutMinimap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
