// The whole town frame at 1280 x 720 on the offscreen device (Mesa's software renderer when
// there is no GPU) with the driving interface drawn: with the minimap camera drawing into its
// target, and with it switched off, so the difference is the minimap's own cost.
#include <benchmark/benchmark.h>

#include <memory>

#include <epoxy/gl.h>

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

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void TownFrame(benchmark::State& state, bool minimap) {
    std::string error;
    GlContext* context = GlContext::SharedOffscreen(kWidth, kHeight, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<RenderDevice> device = RenderDevice::Create(&error);
    if (!device) {
        state.SkipWithError(error.c_str());
        return;
    }
    Log::SetTerminalOutput(false);
    TestEngine te({.assets_root = {}, .project_file = "project.json"});
    RenderSystem& system = te.engine().GetService<RenderSystem>();
    system.SetScreenSize(kWidth, kHeight);
    system.AttachDevice(device.get());
    UiRenderer::Install(te.engine());
    if (!te.LoadScene("Town")) {
        state.SkipWithError("the Town scene did not load");
        system.AttachDevice(nullptr);
        return;
    }
    auto* map = te.world().FindFirst<game::MinimapCameraFollow>(true);
    if (!map || !map->camera()) {
        state.SkipWithError("the town has no minimap camera");
        system.AttachDevice(nullptr);
        return;
    }
    map->camera()->set_enabled(minimap);
    te.Step(30);
    for (auto _ : state) {
        te.Step();
        glFinish();
    }
    state.counters["cameras"] = system.last_frame_stats().cameras;
    state.counters["draw_calls"] = system.last_frame_stats().draw_calls;
    state.SetLabel(context->renderer());
    system.AttachDevice(nullptr);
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
