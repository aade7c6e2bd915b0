// The whole town frame at 1280 x 720 on the offscreen device (Mesa's software renderer when
// there is no GPU) with the driving interface drawn: with the minimap camera drawing into its
// target, and with it switched off, so the difference is the minimap's own cost. And the route
// line's whole refresh in the town.
#include <benchmark/benchmark.h>

#include <memory>

#include <epoxy/gl.h>

#include "bench/town_on_device.h"
#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_route_gps.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/line_renderer.h"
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
    map->camera()->SetEnabled(minimap);
    town.te->Step(30);
    for (auto _ : state) {
        town.te->Step();
        glFinish();
    }
    state.counters["cameras"] = town.system->LastFrameStats().cameras;
    state.counters["draw_calls"] = town.system->LastFrameStats().draw_calls;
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

// Town frames without a device, with the route line refreshed at every frame (the zone search,
// sample, path, corners and the line's points) and with the route switched off: the difference
// is one whole refresh.
void RouteFrames(benchmark::State& state, bool refreshing) {
    Log::SetTerminalOutput(false);
    TestEngine te({.assets_root = {}, .project_file = "project.json"});
    if (!te.LoadScene("Town"))
        return state.SkipWithError("the Town scene did not load");
    auto* route = te.world().FindFirst<game::MinimapRouteGPS>(true);
    if (!route)
        return state.SkipWithError("the town has no route line");
    route->refreshInterval = 0;
    route->rebuildDistanceThreshold = -1;  // rebuilt even when neither end moved
    route->SetEnabled(refreshing);
    te.Step(30);
    for (auto _ : state)
        te.Step();
    if (refreshing && route->line())
        state.counters["points"] = route->line()->PositionCount();
}

void BM_TownFrameRefreshingTheRoute(benchmark::State& state) {
    RouteFrames(state, true);
}
BENCHMARK(BM_TownFrameRefreshingTheRoute)->Unit(benchmark::kMicrosecond);

void BM_TownFrameWithoutTheRoute(benchmark::State& state) {
    RouteFrames(state, false);
}
BENCHMARK(BM_TownFrameWithoutTheRoute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
