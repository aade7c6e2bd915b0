/*
 * Round-trips generated pixels through the encoder and ImageCodec's decoder for several sizes,
 * channel counts and thread counts, then checks that a width of zero gives no bytes but an error
 * text.
 */
#include "platform/render/png_writer.h"

#include <gtest/gtest.h>

#include "platform/render/image_codec.h"

namespace engine {
namespace {

TEST(PngWriterTest, EverySizeAndBandingDecodesToThePixelsGiven) {
    const struct {
        int width, height, channels, threads;
    } cases[] = {{1, 1, 3, 0}, {7, 5, 4, 1}, {33, 200, 3, 3}, {64, 257, 4, 8}, {300, 64, 3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.channels) + " on " + std::to_string(c.threads));
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * c.channels);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>((i * 7919) ^ (i >> 5));
        std::string error;
        const std::vector<uint8_t> png =
            PngWriter::Encode(c.width, c.height, c.channels, pixels.data(), &error, c.threads);
        ASSERT_FALSE(png.empty()) << error;
        // Byte 25 of a PNG is the colour type: the signature takes 8 bytes, the header chunk's
        // length and type 8 more, width and height 8 and the bit depth 1. Type 6 is RGBA, 2 is
        // RGB.
        EXPECT_EQ(png[25], c.channels == 4 ? 6 : 2);
        ImageCodec::Image image;
        ASSERT_TRUE(ImageCodec::Decode(png, &image, &error)) << error;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // Mismatches are counted, so a broken picture gives one failure instead of thousands. The
        // decoder returns four bytes a pixel, and an RGB source must come back with alpha 255.
        int wrong = 0;
        for (size_t p = 0; p < size_t(c.width) * c.height; ++p)
            for (int k = 0; k < 4; ++k)
                wrong +=
                    image.rgba[p * 4 + k] != (k < c.channels ? pixels[p * c.channels + k] : 255);
        EXPECT_EQ(wrong, 0);
    }
    std::string error;
    EXPECT_TRUE(PngWriter::Encode(0, 4, 3, nullptr, &error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace engine
