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

// The frame that asks goes on; the pixels are there at a later frame's start, also when the
// target was destroyed right after the read was asked for.
TEST_P(PixelReadbackTest, ThePixelsArriveInALaterFrameAfterTheTargetIsGone) {
    RenderTexture* target = Filled(6, 4, {200, 100, 50, 255});
    std::shared_ptr<PixelReadOperation> rgb = readback().ReadAsync(target, {0, 0, 6, 4}, 3);
    std::shared_ptr<PixelReadOperation> rgba = readback().ReadAsync(target, {2, 1, 3, 2}, 4);
    target->Release();
    Destroy(target);
    EXPECT_FALSE(rgb->isDone());
    EXPECT_EQ(readback().running(), 2);
    for (int i = 0; i < 100 && !(rgb->isDone() && rgba->isDone()); ++i)
        te_.Step();
    ASSERT_TRUE(rgb->ok()) << rgb->error();
    ASSERT_TRUE(rgba->ok()) << rgba->error();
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
    std::shared_ptr<PixelReadOperation> read = readback().ReadAsync(target, {0, 0, 4, 4}, 3);
    readback().Finish(*read);
    ASSERT_TRUE(read->ok()) << read->error();
    EXPECT_EQ(read->pixels()[1], 20);
    EXPECT_EQ(readback().running(), 0);
}

// A rectangle outside the target or a failing read-back: done at once, with the error.
TEST_P(PixelReadbackTest, ARefusedReadIsDoneAtOnceWithItsError) {
    RenderTexture* target = Filled(4, 4, {10, 20, 30, 255});
    LogCapture log;
    std::shared_ptr<PixelReadOperation> outside = readback().ReadAsync(target, {2, 2, 4, 4}, 3);
    EXPECT_TRUE(outside->isDone());
    EXPECT_FALSE(outside->ok());
    EXPECT_FALSE(outside->error().empty());
    system().failing_read_backs = 1;
    std::shared_ptr<PixelReadOperation> failing = readback().ReadAsync(target, {0, 0, 4, 4}, 3);
    EXPECT_TRUE(failing->isDone());
    EXPECT_FALSE(failing->ok());
    EXPECT_TRUE(failing->pixels().empty());
    EXPECT_EQ(readback().running(), 0);
}

// The device leaving before the pixels came back fails the read rather than touch its buffer.
TEST_P(PixelReadbackTest, TheDeviceLeavingFailsARunningRead) {
    if (!GetParam())
        GTEST_SKIP() << "a device read only";
    RenderTexture* target = Filled(4, 4, {10, 20, 30, 255});
    std::shared_ptr<PixelReadOperation> read = readback().ReadAsync(target, {0, 0, 4, 4}, 3);
    system().AttachDevice(nullptr);
    te_.Step();
    EXPECT_TRUE(read->isDone());
    EXPECT_FALSE(read->ok());
    EXPECT_EQ(readback().running(), 0);
}

INSTANTIATE_TEST_SUITE_P(CpuAndDevice, PixelReadbackTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Device" : "Cpu"; });

}  // namespace
}  // namespace engine
