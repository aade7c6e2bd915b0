// The town frame's benchmark anchor draws what the device draws for the same town: its draw
// calls and triangles stay within 5 % of the device's, so the ratio it gives is the game's.

#include "bench/town_anchor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The town at 1280 x 720 on the offscreen device, with its interface, settled.
class TownOnDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!engine::GlContext::SharedOffscreen(1280, 720, &why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device_ = engine::RenderDevice::Create(&why);
        ASSERT_TRUE(device_) << why;
        engine::Log::SetTerminalOutput(false);
        test_ = std::make_unique<engine::TestEngine>(
            engine::TestEngineOptions{.assets_root = {}, .project_file = "project.json"});
        system_ = &test_->engine().GetService<engine::RenderSystem>();
        system_->SetScreenSize(1280, 720);
        system_->AttachDevice(device_.get());
        engine::UiRenderer::Install(test_->engine());
        ASSERT_TRUE(test_->LoadScene("Town"));
        test_->Step(20);
    }
    void TearDown() override {
        if (system_)
            system_->AttachDevice(nullptr);
    }

    std::unique_ptr<engine::RenderDevice> device_;
    std::unique_ptr<engine::TestEngine> test_;
    engine::RenderSystem* system_ = nullptr;
};

class TownAnchor : public TownOnDevice {};
class TownFrame : public TownOnDevice {};

TEST_F(TownAnchor, DrawsWhatTheDeviceDrawsAtEveryQualityLevel) {
    engine::QualitySettings& quality = test_->engine().GetService<engine::QualitySettings>();
    // The levels differ in the world picture's size and samples, which change the draws.
    for (int level = 0; level < quality.count(); ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        quality.SetLevel(level, true);
        test_->Step(3);
        const engine::RenderStats& game = system_->LastFrameStats();
        bench::TownAnchor anchor;
        std::string why;
        ASSERT_TRUE(anchor.Capture(*system_, *device_, &why)) << why;
        anchor.DrawFrame();
        EXPECT_GT(game.draw_calls, 100);
        EXPECT_LE(std::abs(anchor.draw_calls() - game.draw_calls), game.draw_calls * 0.05)
            << "anchor " << anchor.draw_calls() << ", device " << game.draw_calls;
        EXPECT_LE(std::abs(anchor.triangles() - game.triangles), game.triangles * 0.05)
            << "anchor " << anchor.triangles() << ", device " << game.triangles;
    }
}

// The device groups opaque items by shader state; the town's frame looks the same as in the
// order culling and sorting gave, at the sharpest level and at the one with the smallest picture.
TEST_F(TownFrame, OpaqueItemsGroupedByStateDrawTheSamePicture) {
    engine::QualitySettings& quality = test_->engine().GetService<engine::QualitySettings>();
    for (int level : {quality.count() - 1, 0}) {
        SCOPED_TRACE("level " + std::to_string(level));
        quality.SetLevel(level, true);
        test_->Step(3);
        auto frame = [&](bool sorted) {
            device_->SortOpaqueByState(sorted);
            system_->RenderFrame();
            std::vector<uint8_t> rgba;
            EXPECT_TRUE(system_->ReadTarget(nullptr, {0, 0, 1280, 720}, &rgba));
            return rgba;
        };
        const std::vector<uint8_t> given = frame(false), grouped = frame(true);
        ASSERT_EQ(given.size(), grouped.size());
        ASSERT_EQ(given.size(), 1280u * 720u * 4u);
        size_t differing = 0, colours = 0;
        for (size_t i = 0; i < given.size(); i += 4) {
            int most = 0;
            for (size_t k = 0; k < 3; ++k)
                most = std::max(most, std::abs(given[i + k] - grouped[i + k]));
            differing += most > 2;
            colours += i > 0 && given[i] != given[i - 4];
        }
        EXPECT_GT(colours, 10000u) << "the town was drawn";
        EXPECT_LE(differing, 0u) << differing << " pixels differ";
    }
}

}  // namespace
}  // namespace game
