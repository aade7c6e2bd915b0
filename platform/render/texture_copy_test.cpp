#include "platform/render/texture_copy.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/graphics.h"
#include "platform/render/offscreen_device_test_support.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target_scope.h"

namespace engine {
namespace {

// A w x h picture whose pixel (x, y) is (x * 16, y * 16, 100, 255), made non-readable.
Texture2D* Checker(int w, int h, bool readable) {
    auto* t = NewAsset<Texture2D>(w, h, TextureFormat::RGBA32, false, false);
    std::vector<Color32> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(
                {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 100, 255});
    t->SetPixels32(pixels);
    // The second argument means "no longer readable", hence the negation. SetPixels32 has to come
    // before it, since a non-readable texture refuses writes.
    t->Apply(false, !readable);
    return t;
}

class TextureCopyTest : public ::testing::Test {
  protected:
    RenderSystem& system() { return te_.engine().GetService<RenderSystem>(); }
    // Checks what every copy leaves: the active target as it was, every temporary given back.
    void ExpectRestored(RenderTexture* active) {
        EXPECT_EQ(RenderTexture::active(), active);
        EXPECT_EQ(system().TemporariesInUse(), 0u);
    }
    // With uploadedFirst the source is drawn once, so that on a device its pixels live there only.
    void CopyKeepsPixels(bool uploadedFirst) {
        Texture2D* source = Checker(8, 4, false);
        if (uploadedFirst) {
            auto* scratch = NewAsset<RenderTexture>(8, 4, 0);
            Graphics::Blit(source, scratch);
        }
        auto* outer = NewAsset<RenderTexture>(16, 16, 0);
        ActiveRenderTargetScope keep(outer);
        std::string error;
        Texture2D* copy = TextureCopy::ToReadable(source, 8, 4, {}, &error);
        ASSERT_NE(copy, nullptr) << error;
        ExpectRestored(outer);
        EXPECT_TRUE(copy->IsReadable());
        EXPECT_EQ(copy->MipmapCount(), 1);
        const std::vector<Color32> got = copy->GetPixels32();
        ASSERT_EQ(got.size(), 32u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const Color32 p = got[static_cast<size_t>(y * 8 + x)];
                EXPECT_EQ(p.r, x * 16) << x << "," << y;
                EXPECT_EQ(p.g, y * 16) << x << "," << y;
                EXPECT_EQ(p.b, 100);
            }
    }

    TestEngine te_;
};

TEST_F(TextureCopyTest, ASameSizeCopyOfANonReadableTextureIsExactAndReadable) {
    CopyKeepsPixels(false);
}

TEST_F(TextureCopyTest, OnTheOffscreenDeviceASameSizeCopyIsExact) {
    testing::OffscreenDevice device;
    if (!device.ok())
        GTEST_SKIP() << "no offscreen OpenGL context: " << device.why();
    CopyKeepsPixels(true);
    CopyKeepsPixels(false);
}

// A picture the device has not taken yet is copied from its CPU pixels: no temporary target,
// no upload of the source (it may be destroyed unseen), RGB made opaque RGBA, a scaled copy of
// the asked size.
TEST_F(TextureCopyTest, APictureNotYetUploadedIsCopiedWithoutTheDevice) {
    testing::OffscreenDevice device;
    auto* rgb = NewAsset<Texture2D>(4, 2, TextureFormat::RGB24, false, false);
    rgb->SetPixels32(std::vector<Color32>(8, Color32{10, 20, 30, 255}));
    rgb->Apply(false, true);
    std::string error;
    Texture2D* copy = TextureCopy::ToReadable(rgb, 4, 2, {}, &error);
    ASSERT_NE(copy, nullptr) << error;
    for (const Color32 p : copy->GetPixels32()) {
        EXPECT_EQ(p.r, 10);
        EXPECT_EQ(p.g, 20);
        EXPECT_EQ(p.b, 30);
        EXPECT_EQ(p.a, 255);
    }
    EXPECT_FALSE(rgb->DevicePixels().empty());
    EXPECT_EQ(system().TemporaryCount(), 0u);

    Texture2D* scaled = TextureCopy::ToReadable(
        Checker(8, 4, false), 4, 2, {.mipChain = true, .regenerateMipmaps = true}, &error);
    ASSERT_NE(scaled, nullptr) << error;
    EXPECT_EQ(scaled->width(), 4);
    EXPECT_EQ(scaled->height(), 2);
    EXPECT_EQ(scaled->MipmapCount(), 3);
    EXPECT_EQ(system().TemporaryCount(), 0u);
    ExpectRestored(nullptr);
}

// A source that goes right after hands its pending pixels to a copy of its own size; a scaled
// copy, or one of a source that stays, leaves them.
TEST_F(TextureCopyTest, ASourceThatGoesHandsItsPixelsToASameSizeCopy) {
    const struct {
        int width, height;
        bool goes, taken;
    } cases[] = {{8, 4, true, true}, {4, 2, true, false}, {8, 4, false, false}};
    for (const auto& c : cases) {
        Texture2D* source = Checker(8, 4, false);
        std::string error;
        Texture2D* copy =
            TextureCopy::ToReadable(source, c.width, c.height, {.sourceGoes = c.goes}, &error);
        ASSERT_NE(copy, nullptr) << error;
        EXPECT_EQ(source->DevicePixels().empty(), c.taken) << c.width << " " << c.goes;
        const Color32 corner = copy->GetPixels32().back();
        EXPECT_EQ(corner.b, 100);
        if (c.width == 8) {
            EXPECT_EQ(corner.r, 7 * 16);
        }
        EXPECT_EQ(system().TemporaryCount(), 0u);
    }
}

TEST_F(TextureCopyTest, AScaledCopyHasTheAskedSizeAndAChainWhenAsked) {
    Texture2D* source = Checker(8, 4, true);
    Texture2D* copy = TextureCopy::ToReadable(
        source, 4, 2, {.mipChain = true, .regenerateMipmaps = true}, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width(), 4);
    EXPECT_EQ(copy->height(), 2);
    EXPECT_EQ(copy->MipmapCount(), 3);
    EXPECT_TRUE(copy->MipmapsWanted());
    ExpectRestored(nullptr);
}

TEST_F(TextureCopyTest, AFailedReadBackGivesNoneAndRestoresTheTargetAndThePool) {
    Texture2D* source = Checker(8, 4, true);
    auto* outer = NewAsset<RenderTexture>(16, 16, 0);
    ActiveRenderTargetScope keep(outer);
    const size_t assets = AssetStore::Current().size();
    system().failing_read_backs = 1;
    LogCapture log;
    std::string error;
    EXPECT_EQ(TextureCopy::ToReadable(source, 8, 4, {}, &error), nullptr);
    EXPECT_NE(error.find("reading back"), std::string::npos) << error;
    ExpectRestored(outer);
    // The failed copy is destroyed; only the pooled temporary stays, given back.
    te_.Step(3);
    EXPECT_LE(AssetStore::Current().size(), assets + 1);
}

TEST_F(TextureCopyTest, NoSourceOrASizeOutOfRangeIsRefusedBeforeAnyTemporary) {
    std::string error;
    EXPECT_EQ(TextureCopy::ToReadable(nullptr, 4, 4, {}, &error), nullptr);
    EXPECT_FALSE(error.empty());
    Texture2D* source = Checker(2, 2, true);
    EXPECT_EQ(TextureCopy::ToReadable(source, 0, 4, {}, &error), nullptr);
    EXPECT_EQ(TextureCopy::ToReadable(source, 30000, 4, {}, &error), nullptr);
    EXPECT_EQ(system().TemporaryCount(), 0u);
}

}  // namespace
}  // namespace engine
