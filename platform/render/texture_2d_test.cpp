#include "platform/render/texture_2d.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace engine {
namespace {

// Pixel (x, y) lands at index y * w + x, the bottom row first, as SetPixels32 expects. Alpha falls
// with x, so pixel (3, 0) is {150, 0, 3, 165}.
std::vector<Color32> Pattern(int w, int h) {
    std::vector<Color32> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back({static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 70),
                          static_cast<uint8_t>(x + y), static_cast<uint8_t>(255 - x * 30)});
    return px;
}

class Texture2DTest : public ::testing::Test {
  protected:
    // The switch is static and outlives the test, so TearDown has to turn it back on.
    void SetUp() override { Log::SetTerminalOutput(false); }
    void TearDown() override { Log::SetTerminalOutput(true); }
};

TEST_F(Texture2DTest, PngEncodeThenLoadGivesTheSamePixels) {
    Texture2D source(5, 3, TextureFormat::RGBA32, false);
    ASSERT_TRUE(source.SetPixels32(Pattern(5, 3)));
    const std::vector<uint8_t> png = source.EncodeToPNG();
    ASSERT_FALSE(png.empty());

    Texture2D loaded(2, 2, TextureFormat::RGBA32, true);
    ASSERT_TRUE(loaded.LoadImage(png));
    EXPECT_EQ(loaded.width(), 5);
    EXPECT_EQ(loaded.height(), 3);
    EXPECT_EQ(loaded.MipmapCount(), 3);
    EXPECT_EQ(loaded.GetPixels32(), source.GetPixels32());
    // Rows run from the bottom: pixel (0, 2) is the top-left one.
    EXPECT_EQ(loaded.GetPixels32()[10], (Color32{0, 140, 2, 255}));
}

TEST_F(Texture2DTest, Rgb24EncodesWithoutAlphaAndDropsItOnLoad) {
    Texture2D rgba(4, 2);
    rgba.SetPixels32(Pattern(4, 2));
    Texture2D rgb(2, 2, TextureFormat::RGB24, false);
    ASSERT_TRUE(rgb.LoadImage(rgba.EncodeToPNG()));
    std::vector<Color32> px = rgb.GetPixels32();
    ASSERT_EQ(px.size(), 8u);
    // Pixel (3, 0) went in with alpha 255 - 90 = 165; RGB24 has nowhere to keep it, so it reads
    // back as 255.
    EXPECT_EQ(px[3], (Color32{150, 0, 3, 255}));

    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(rgb.EncodeToPNG()));
    // This PNG has no alpha channel, so loading it into RGBA32 must fill in 255 to match.
    EXPECT_EQ(back.GetPixels32(), px);
}

TEST_F(Texture2DTest, ANonReadableTextureRefusesEveryCpuRead) {
    Texture2D t(4, 4);
    t.SetPixels32(Pattern(4, 4));
    t.Apply(false, true);
    EXPECT_FALSE(t.IsReadable());
    LogCapture log;
    EXPECT_TRUE(t.GetPixels().empty());
    EXPECT_TRUE(t.GetPixels32().empty());
    EXPECT_EQ(t.GetPixel(1, 1), Color::black());
    EXPECT_FALSE(t.SetPixel(0, 0, Color::red()));
    EXPECT_FALSE(t.SetPixels32(Pattern(4, 4)));
    EXPECT_TRUE(t.EncodeToPNG().empty());
    EXPECT_FALSE(t.ReadPixels({0, 0, 4, 4}, 0, 0));
    EXPECT_EQ(log.Count(LogLevel::Error), 7u);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "not readable"));
    // The device still has the pixels to upload.
    EXPECT_FALSE(t.DevicePixels().empty());
}

TEST_F(Texture2DTest, LoadImageCanDropTheCpuCopy) {
    Texture2D source(3, 3);
    source.SetPixels32(Pattern(3, 3));
    Texture2D t(2, 2);
    ASSERT_TRUE(t.LoadImage(source.EncodeToPNG(), true));
    EXPECT_FALSE(t.IsReadable());
    EXPECT_EQ(t.width(), 3);
}

TEST_F(Texture2DTest, AFailedDecodeLeavesTheTextureAsItWas) {
    Texture2D t(2, 2);
    t.SetPixels32(Pattern(2, 2));
    const std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
    LogCapture log;
    EXPECT_FALSE(t.LoadImage(junk));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(t.width(), 2);
    EXPECT_TRUE(t.IsReadable());
    EXPECT_EQ(t.GetPixels32(), Pattern(2, 2));
}

TEST_F(Texture2DTest, SetPixelsNeedsOneColourAPixel) {
    Texture2D t(2, 2);
    LogCapture log;
    EXPECT_FALSE(t.SetPixels(std::vector<Color>(3)));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "3 colours"));
    EXPECT_TRUE(t.SetPixels(std::vector<Color>(4, Color::red())));
    EXPECT_EQ(t.GetPixel(1, 1), Color::red());
    // Columns run 0..1 here, so x = 2 is refused and not wrapped round.
    EXPECT_FALSE(t.SetPixel(2, 0, Color::red()));
}

TEST_F(Texture2DTest, PixelsGivenAtMakingAreKeptOnlyWhenTheyFitTheSize) {
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    Texture2D fits(2, 1, TextureFormat::RGB24, false, false, rgb);
    EXPECT_EQ(fits.RawPixels(), rgb);
    EXPECT_EQ(fits.GetPixel(1, 0).r, 40 / 255.0f);
    // One byte short, or RGB bytes for an RGBA texture: transparent black of the right size.
    const struct {
        TextureFormat format;
        std::vector<uint8_t> pixels;
    } wrong[] = {{TextureFormat::RGB24, {1, 2, 3, 4, 5}}, {TextureFormat::RGBA32, rgb}};
    for (const auto& w : wrong) {
        Texture2D t(2, 1, w.format, false, false, w.pixels);
        EXPECT_EQ(t.RawPixels(), std::vector<uint8_t>(static_cast<size_t>(2 * t.channels()), 0));
    }
}

TEST_F(Texture2DTest, SizesOutOfRangeAreClamped) {
    LogCapture log;
    Texture2D tiny(0, -3);
    EXPECT_EQ(tiny.width(), 1);
    EXPECT_EQ(tiny.height(), 1);
    // Width and height are clamped separately, so each logs its own error.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    // The constructor clamps, but Reinitialize answers false for a side above 16384.
    EXPECT_FALSE(tiny.Reinitialize(20000, 4));
    EXPECT_TRUE(tiny.Reinitialize(8, 4));
    EXPECT_EQ(tiny.width(), 8);
}

TEST_F(Texture2DTest, SamplingChangesAreCounted) {
    Texture2D t(2, 2);
    const uint64_t before = t.SamplerVersion();
    t.SetWrapMode(TextureWrapMode::Repeat);
    EXPECT_EQ(t.SamplerVersion(), before);
    t.SetFilterMode(FilterMode::Point);
    EXPECT_GT(t.SamplerVersion(), before);
}

TEST_F(Texture2DTest, TheWhiteTextureCannotBeDestroyed) {
    LogCapture log;
    Destroy(Texture2D::WhiteTexture());
    EXPECT_TRUE(Texture2D::WhiteTexture()->alive());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace engine
