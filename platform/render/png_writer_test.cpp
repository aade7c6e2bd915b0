#include "platform/render/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <set>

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

// The filter byte of each row, read back from the image data.
std::set<int> FiltersUsed(const std::vector<uint8_t>& png, int width, int height, int channels) {
    std::vector<uint8_t> idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                                uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    const size_t row = static_cast<size_t>(width) * channels + 1;
    std::vector<uint8_t> raw(row * height);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, idat.data(), idat.size()), Z_OK);
    std::set<int> used;
    for (int y = 0; y < height; ++y)
        used.insert(raw[row * y]);
    return used;
}

TEST(PngWriterTest, RowsTakeTheFilterThatSuitsThemAndEachDecodesBack) {
    // Bands of rows that each favour one filter: repeated rows (up), a ramp along the row (sub),
    // smooth two-way gradients (average, Paeth) and noise (none).
    const int w = 96, h = 160;
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<uint8_t> pixels(size_t(w) * h * channels);
        uint32_t noise = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < channels; ++k) {
                    int v = 0;
                    switch (y / 32) {
                        case 0:
                            v = 77 + k;
                            break;
                        case 1:
                            v = x * 2 + k * 40;
                            break;
                        case 2:
                            v = (x * x / 40 + y * y / 30 + k * 9);
                            break;
                        case 3:
                            v = x * 3 + y * 5 + k;
                            break;
                        default:
                            noise = noise * 1103515245u + 12345u;
                            v = int(noise >> 16);
                            break;
                    }
                    pixels[(size_t(y) * w + x) * channels + k] = static_cast<uint8_t>(v);
                }
        std::string error;
        const std::vector<uint8_t> png =
            PngWriter::Encode(w, h, channels, pixels.data(), &error, 1);
        ASSERT_FALSE(png.empty()) << error;
        EXPECT_GE(FiltersUsed(png, w, h, channels).size(), 4u);
        ImageCodec::Image image;
        ASSERT_TRUE(ImageCodec::Decode(png, &image, &error)) << error;
        int wrong = 0;
        for (size_t p = 0; p < size_t(w) * h; ++p)
            for (int k = 0; k < channels; ++k)
                wrong += image.rgba[p * 4 + k] != pixels[p * channels + k];
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace engine
