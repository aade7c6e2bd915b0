#pragma once

// The game's town on the offscreen device at 1280 x 720, shared by the benchmarks that draw it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/uidraw/ui_renderer.h"

namespace bench {

inline constexpr int kTownWidth = 1280;
inline constexpr int kTownHeight = 720;

// The shared offscreen context; none (warned once) without OpenGL.
inline engine::GlContext* SharedContext() {
    std::string error;
    engine::GlContext* context =
        engine::GlContext::SharedOffscreen(kTownWidth, kTownHeight, &error);
    static bool warned = false;
    if (!context && !warned) {
        warned = true;
        engine::Log::Warning("[Bench] No OpenGL context: " + error);
    }
    return context;
}

// A device on the shared context; none (the benchmark marked skipped) when there is no GPU path.
inline std::unique_ptr<engine::RenderDevice> MakeDevice(engine::GlContext* context,
                                                        benchmark::State& state) {
    if (!context) {
        state.SkipWithError("no OpenGL context");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<engine::RenderDevice> device = engine::RenderDevice::Create(&error);
    if (!device)
        state.SkipWithError(error.c_str());
    return device;
}

// The game's town as the device sees it: the scene loaded on an engine with the device attached
// and settled, with or without the HUD drawn over it.
struct TownOnDevice {
    std::unique_ptr<engine::RenderDevice> device;
    std::unique_ptr<engine::TestEngine> te;
    engine::RenderSystem* system = nullptr;

    bool Start(engine::GlContext* context, benchmark::State& state, bool hud) {
        device = MakeDevice(context, state);
        if (!device)
            return false;
        engine::Log::SetTerminalOutput(false);
        te = std::make_unique<engine::TestEngine>(
            engine::TestEngineOptions{.assets_root = {}, .project_file = "project.json"});
        system = &te->engine().GetService<engine::RenderSystem>();
        system->SetScreenSize(kTownWidth, kTownHeight);
        system->AttachDevice(device.get());
        if (hud)
            engine::UiRenderer::Install(te->engine());
        if (!te->LoadScene("Town")) {
            state.SkipWithError("the Town scene did not load");
            return false;
        }
        te->Step(30);
        return true;
    }
    ~TownOnDevice() {
        if (system)
            system->AttachDevice(nullptr);
    }
};

}  // namespace bench
