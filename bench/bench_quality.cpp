// One whole frame of the game's town (simulation, the world at the level's render scale and
// anti-aliasing, the driving interface over it at full size) at 1280 x 720 on the offscreen
// device, for each of the project's quality levels. Mesa's software renderer when there is no
// GPU. The anchor is bench_minimap's BM_TownFrameWithMinimap: the same frame before levels.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "bench/town_on_device.h"
#include "platform/render/quality_settings.h"

namespace {

using namespace engine;

void BM_TownFrameAtQualityLevel(benchmark::State& state) {
    bench::TownOnDevice town;
    if (!town.Start(bench::SharedContext(), state, true))
        return;
    QualitySettings& quality = town.te->engine().GetService<QualitySettings>();
    const int level = static_cast<int>(state.range(0));
    if (level >= quality.count()) {
        state.SkipWithError("no such level");
        return;
    }
    quality.SetLevel(level, true);
    town.te->Step(30);
    // The level's own factor each frame: the town's scaler must not move it while measured.
    const float factor =
        quality.levels()[static_cast<size_t>(level)].resolutionScalingFixedDPIFactor;
    for (auto _ : state) {
        quality.set_factor(factor);
        town.te->Step();
        glFinish();
    }
    state.SetLabel(quality.levels()[static_cast<size_t>(level)].name);
    const RenderSystem::WorldPictureSize world = town.system->world_picture_size();
    state.counters["world_width"] = world.width;
    state.counters["world_height"] = world.height;
    state.counters["samples"] = town.device->world_picture().samples;
}
BENCHMARK(BM_TownFrameAtQualityLevel)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
