// The town frame's benchmark anchor draws what the device draws for the same town: its draw
// calls and triangles stay within 5 % of the device's, so the ratio it gives is the game's.

#include "bench/town_anchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/gl_context.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/uidraw/ui_renderer.h"

// Mesa's software renderer loses a few of its own blocks once it has drawn the town (with or
// without the anchor); they are its, not the game's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}

namespace game {
namespace {

TEST(TownAnchor, DrawsWhatTheDeviceDrawsAtEveryQualityLevel) {
    std::string why;
    if (!engine::GlContext::SharedOffscreen(1280, 720, &why))
        GTEST_SKIP() << "no offscreen OpenGL context: " << why;
    std::unique_ptr<engine::RenderDevice> device = engine::RenderDevice::Create(&why);
    ASSERT_TRUE(device) << why;
    engine::Log::SetTerminalOutput(false);
    engine::TestEngine test({.assets_root = {}, .project_file = "project.json"});
    engine::RenderSystem& system = test.engine().GetService<engine::RenderSystem>();
    system.SetScreenSize(1280, 720);
    system.AttachDevice(device.get());
    engine::UiRenderer::Install(test.engine());
    ASSERT_TRUE(test.LoadScene("Town"));
    test.Step(20);
    engine::QualitySettings& quality = test.engine().GetService<engine::QualitySettings>();
    // The levels differ in the world picture's size and samples, which change the draws.
    for (int level = 0; level < quality.count(); ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        quality.SetLevel(level, true);
        test.Step(3);
        const engine::RenderStats& game = system.LastFrameStats();
        bench::TownAnchor anchor;
        ASSERT_TRUE(anchor.Capture(system, *device, &why)) << why;
        anchor.DrawFrame();
        EXPECT_GT(game.draw_calls, 100);
        EXPECT_LE(std::abs(anchor.draw_calls() - game.draw_calls), game.draw_calls * 0.05)
            << "anchor " << anchor.draw_calls() << ", device " << game.draw_calls;
        EXPECT_LE(std::abs(anchor.triangles() - game.triangles), game.triangles * 0.05)
            << "anchor " << anchor.triangles() << ", device " << game.triangles;
    }
    system.AttachDevice(nullptr);
}

}  // namespace
}  // namespace game
