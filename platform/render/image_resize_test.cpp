#include "platform/render/image_resize.h"

#include <gtest/gtest.h>

#include <random>

namespace engine {
namespace {

struct FitCase {
    int width, height, limit;
    PictureSize expected;
};

TEST(ImageResizeTest, FitLongestSideFollowsTheRoundingRule) {
    // Worked by hand: 1080 / 2400 * 1024 = 460.8 gives 461, 5 / 2048 * 1024 is exactly 2.5 and
    // gives 2, and 1 / 5000 * 1024 = 0.2 would give 0 but is raised to 1.
    const FitCase cases[] = {
        {3000, 4000, 1024, {768, 1024}},
        {4000, 3000, 1024, {1024, 768}},
        {1500, 1000, 1024, {1024, 683}},
        {1080, 2400, 1024, {461, 1024}},
        {2000, 2000, 1024, {1024, 1024}},
        {800, 600, 1024, {800, 600}},
        // 2.5 goes to the even neighbour.
        {5, 2048, 1024, {2, 1024}},
        {2048, 5, 1024, {1024, 2}},
        // A side that rounds to nothing keeps one pixel.
        {1, 5000, 1024, {1, 1024}},
        {9000, 2, 2048, {2048, 1}},
        {4000, 3000, 2048, {2048, 1536}},
        {1024, 1024, 1024, {1024, 1024}},
        {1025, 10, 1024, {1024, 10}},
        // No limit, and never enlarged.
        {5000, 100, 0, {5000, 100}},
        {5000, 100, -3, {5000, 100}},
        {10, 20, 4096, {10, 20}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(ImageResize::FitLongestSide(c.width, c.height, c.limit), c.expected)
            << c.width << " x " << c.height << " at " << c.limit;
}

ImageCodec::Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    ImageCodec::Image image{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, a});
    return image;
}

TEST(ImageResizeTest, ResizeKeepsAFlatColourAndTheNewSize) {
    // Averaging equal pixels gives the same pixel, so both the sRGB and the linear path must
    // return the input colour. 40 to 16 is a ratio of 2.5, so output pixels do not line up with
    // whole source pixels.
    for (const bool linear : {false, true}) {
        ImageCodec::Image out;
        std::string error;
        ASSERT_TRUE(
            ImageResize::Resize(Solid(40, 30, 200, 100, 30, 255), 16, 12, linear, &out, &error))
            << error;
        ASSERT_EQ(out.width, 16);
        ASSERT_EQ(out.height, 12);
        ASSERT_EQ(out.rgba.size(), 16u * 12u * 4u);
        for (size_t i = 0; i < out.rgba.size(); i += 4) {
            EXPECT_NEAR(out.rgba[i], 200, 1);
            EXPECT_NEAR(out.rgba[i + 1], 100, 1);
            EXPECT_NEAR(out.rgba[i + 2], 30, 1);
            EXPECT_EQ(out.rgba[i + 3], 255);
        }
    }
}

TEST(ImageResizeTest, TransparentPixelsLendNoColour) {
    // Left half opaque red, right half transparent green: the green must not tint the border.
    ImageCodec::Image image = Solid(8, 2, 255, 0, 0, 255);
    // Only columns 4 to 7 are repainted; the colour edge falls between output columns 1 and 2 once
    // 8 columns become 4.
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x) {
            uint8_t* p = &image.rgba[(y * 8 + x) * 4];
            p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 0;
        }
    ImageCodec::Image out;
    std::string error;
    ASSERT_TRUE(ImageResize::Resize(image, 4, 1, false, &out, &error));
    for (int x = 0; x < 4; ++x) {
        // A pixel with zero alpha shows no colour, so its green does not matter.
        if (out.rgba[x * 4 + 3] > 0) {
            EXPECT_LT(out.rgba[x * 4 + 1], 8) << x;
        }
    }
}

TEST(ImageResizeTest, BandsGiveTheBytesOfOnePass) {
    // Noise with uneven alpha, brought down, enlarged, and down on one axis and up on the other,
    // in bands that do not divide the rows evenly.
    std::mt19937 random(7);
    ImageCodec::Image image{97, 61, std::vector<uint8_t>(97 * 61 * 4)};
    for (uint8_t& v : image.rgba)
        v = static_cast<uint8_t>(random());
    const PictureSize sizes[] = {{40, 23}, {150, 130}, {31, 90}, {97, 7}};
    for (const bool linear : {false, true})
        for (const PictureSize size : sizes) {
            ImageCodec::Image once, split;
            std::string error;
            ASSERT_TRUE(
                ImageResize::Resize(image, size.width, size.height, linear, &once, &error, 1));
            for (const int bands : {0, 3, 7})
                ASSERT_TRUE(ImageResize::Resize(image, size.width, size.height, linear, &split,
                                                &error, bands));
            EXPECT_EQ(split.rgba, once.rgba) << size.width << " x " << size.height;
        }
}

TEST(ImageResizeTest, RampStaysInPlace) {
    // A ramp of 300 columns brought to 100: each output column is the value at the middle of
    // the three columns it covers, so the picture does not shift by a pixel either way.
    ImageCodec::Image ramp{300, 4, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x)
            ramp.rgba.insert(ramp.rgba.end(), {static_cast<uint8_t>(x * 255 / 299), 0, 0, 255});
    ImageCodec::Image out;
    std::string error;
    ASSERT_TRUE(ImageResize::Resize(ramp, 100, 4, true, &out, &error));
    for (int x = 2; x < 98; ++x)
        EXPECT_NEAR(out.rgba[x * 4], (3 * x + 1) * 255.0 / 299, 1.0) << x;
    EXPECT_LE(out.rgba[0], 3);
    EXPECT_GE(out.rgba[99 * 4], 252);
}

TEST(ImageResizeTest, ResizeRefusesMissingPixels) {
    ImageCodec::Image out;
    std::string error;
    // The picture claims 4 x 4, which needs 64 bytes, but holds none.
    EXPECT_FALSE(ImageResize::Resize(ImageCodec::Image{4, 4, {}}, 2, 2, false, &out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ImageResize::Resize(Solid(4, 4, 1, 2, 3, 4), 0, 2, false, &out, &error));
}

}  // namespace
}  // namespace engine
