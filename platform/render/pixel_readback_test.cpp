#include "platform/render/pixel_readback.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/graphics.h"
#include "platform/render/offscreen_device_test_support.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture_2d.h"

namespace engine {
namespace {

class PixelReadbackTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            device_ = std::make_unique<testing::OffscreenDevice>();
            if (!device_->ok())
                GTEST_SKIP() << "no offscreen OpenGL context: " << device_->why();
        }
    }
    void TearDown() override { device_.reset(); }
    RenderSystem& system() { return te_.engine().GetService<RenderSystem>(); }
    PixelReadback& readback() { return te_.engine().GetService<PixelReadback>(); }

    // A w x h target filled with one colour.
    RenderTexture* Filled(int w, int h, Color32 colour) {
        auto* paint = NewAsset<Texture2D>(2, 2, TextureFormat::RGBA32, false, false);
        paint->SetPixels32(std::vector<Color32>(4, colour));
        paint->Apply(false);
        auto* target = NewAsset<RenderTexture>(w, h, 0);
        Graphics::Blit(paint, target);
        return target;
    }

    TestEngine te_;
    std::unique_ptr<testing::OffscreenDevice> device_;
};

// The frame that asks goes on; the pixels are there at a later frame's start. A target handed
// over lives until then and goes with the read; one kept may go at once.
TEST_P(PixelReadbackTest, ThePixelsArriveInALaterFrameAndAHandedOverTargetGoesWithTheRead) {
    RenderTexture* handed = Filled(6, 4, {200, 100, 50, 255});
    RenderTexture* kept = Filled(6, 4, {200, 100, 50, 255});
    const Ref<RenderTexture> watch(handed);
    std::shared_ptr<PixelReadOperation> rgb = readback().ReadAsync(handed, {0, 0, 6, 4}, 3, true);
    std::shared_ptr<PixelReadOperation> rgba = readback().ReadAsync(kept, {2, 1, 3, 2}, 4);
    kept->Release();
    Destroy(kept);
    EXPECT_FALSE(rgb->IsDone());
    EXPECT_FALSE(rgba->IsDone());
    EXPECT_EQ(readback().running(), 2);
    te_.StepUntil([&] { return rgb->IsDone() && rgba->IsDone(); });
    ASSERT_TRUE(rgb->ok()) << rgb->error();
    ASSERT_TRUE(rgba->ok()) << rgba->error();
    EXPECT_FALSE(watch);
    EXPECT_EQ(readback().running(), 0);
    ASSERT_EQ(rgb->pixels().size(), size_t{6 * 4 * 3});
    ASSERT_EQ(rgba->pixels().size(), size_t{3 * 2 * 4});
    for (size_t p = 0; p < 24; ++p) {
        EXPECT_EQ(rgb->pixels()[p * 3], 200);
        EXPECT_EQ(rgb->pixels()[p * 3 + 1], 100);
        EXPECT_EQ(rgb->pixels()[p * 3 + 2], 50);
    }
    EXPECT_EQ(rgba->pixels()[3], 255);
}

TEST_P(PixelReadbackTest, FinishWaitsForTheDriver) {
    RenderTexture* target = Filled(4, 4, {10, 20, 30, 255});
    std::shared_ptr<PixelReadOperation> read = readback().ReadAsync(target, {0, 0, 4, 4}, 3, true);
    readback().Finish(*read);
    ASSERT_TRUE(read->ok()) << read->error();
    EXPECT_EQ(read->pixels()[1], 20);
    EXPECT_EQ(readback().running(), 0);
}

// A rectangle outside the target or a failing read-back: the error, no pixels, and a handed
// over target destroyed all the same.
TEST_P(PixelReadbackTest, AFailedReadGivesItsErrorAndLetsTheTargetGo) {
    LogCapture log;
    RenderTexture* outsideTarget = Filled(4, 4, {10, 20, 30, 255});
    const Ref<RenderTexture> watchOutside(outsideTarget);
    std::shared_ptr<PixelReadOperation> outside =
        readback().ReadAsync(outsideTarget, {2, 2, 4, 4}, 3, true);
    EXPECT_TRUE(outside->IsDone());
    EXPECT_FALSE(outside->ok());
    EXPECT_FALSE(outside->error().empty());
    EXPECT_FALSE(watchOutside);

    RenderTexture* failingTarget = Filled(4, 4, {10, 20, 30, 255});
    const Ref<RenderTexture> watchFailing(failingTarget);
    system().failing_read_backs = 1;
    std::shared_ptr<PixelReadOperation> failing =
        readback().ReadAsync(failingTarget, {0, 0, 4, 4}, 3, true);
    readback().Finish(*failing);
    EXPECT_FALSE(failing->ok());
    EXPECT_FALSE(failing->error().empty());
    EXPECT_TRUE(failing->pixels().empty());
    EXPECT_FALSE(watchFailing);
    EXPECT_EQ(readback().running(), 0);
}

// The device leaving before the target was read fails the read rather than use the device.
TEST_P(PixelReadbackTest, TheDeviceLeavingFailsARunningRead) {
    RenderTexture* target = Filled(4, 4, {10, 20, 30, 255});
    std::shared_ptr<PixelReadOperation> read = readback().ReadAsync(target, {0, 0, 4, 4}, 3, true);
    if (GetParam())
        system().AttachDevice(nullptr);
    te_.Step();
    EXPECT_TRUE(read->IsDone());
    EXPECT_EQ(read->ok(), !GetParam());
    EXPECT_EQ(readback().running(), 0);
}

INSTANTIATE_TEST_SUITE_P(CpuAndDevice, PixelReadbackTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Device" : "Cpu"; });

}  // namespace
}  // namespace engine
