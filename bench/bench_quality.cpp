// One whole frame of the game's town (simulation, the world at the level's render scale and
// anti-aliasing, the driving interface over it at full size) at 1280 x 720 on the offscreen
// device, for each of the project's quality levels. Mesa's software renderer when there is no
// GPU. The anchor is the frame drawn straight to the screen (factor 1, no anti-aliasing), as it
// was drawn before the world had a picture of its own.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "bench/town_on_device.h"
#include "platform/render/quality_settings.h"

namespace {

using namespace engine;

// Frames of the town at a level, with its own factor or the one given.
void TownFrames(benchmark::State& state, int level, float forced_factor) {
    bench::TownOnDevice town;
    if (!town.Start(bench::SharedContext(), state, true))
        return;
    QualitySettings& quality = town.te->engine().GetService<QualitySettings>();
    if (level >= quality.count()) {
        state.SkipWithError("no such level");
        return;
    }
    quality.SetLevel(level, true);
    town.te->Step(30);
    // The same factor each frame: the town's scaler must not move it while measured.
    const float factor =
        forced_factor > 0
            ? forced_factor
            : quality.levels()[static_cast<size_t>(level)].resolutionScalingFixedDPIFactor;
    for (auto _ : state) {
        quality.SetFactor(factor);
        town.te->Step();
        glFinish();
    }
    state.SetLabel(forced_factor > 0 ? "straight to the screen"
                                     : quality.levels()[static_cast<size_t>(level)].name);
    const RenderSystem::WorldPictureSize world = town.system->world_picture_size();
    state.counters["world_width"] = world.width;
    state.counters["world_height"] = world.height;
    state.counters["samples"] = town.device->world_picture().samples;
}

void BM_TownFrameAtQualityLevel(benchmark::State& state) {
    TownFrames(state, static_cast<int>(state.range(0)), 0);
}
BENCHMARK(BM_TownFrameAtQualityLevel)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: "Sedang" (no anti-aliasing) at factor 1 draws straight to the screen.
void BM_TownFrameStraightToScreen(benchmark::State& state) {
    TownFrames(state, 1, 1);
}
BENCHMARK(BM_TownFrameStraightToScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
