/*
 * Checks the picture codec by running made-up pictures through it and comparing what comes back.
 * PNG is lossless, so its round trip is compared byte for byte; JPEG is not, so its colours are
 * compared within a tolerance. The failure test damages good files or claims impossible sizes, and
 * scaled decoding is checked against a table of sizes worked out by hand. The tests share no
 * state; they build their inputs with Gradient and the helpers from image_test.
 */
#include "platform/render/image_codec.h"

#include <gtest/gtest.h>

#include "platform/render/image_test_support.h"

namespace engine {
namespace {

using image_test::EncodeJpeg;
using image_test::PngHeaderOnly;

// Colours and alpha change with x and y, so swapped sides, a mirrored row or a row flip done in
// one direction only would show up in a comparison. Values past 255 wrap: at x = 7 red is 280,
// stored as 24.
std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 60);
            p[2] = static_cast<uint8_t>(x * y * 7);
            p[3] = static_cast<uint8_t>(255 - x * 20);
        }
    return rgba;
}

TEST(ImageCodecTest, PngRoundTripKeepsEveryByte) {
    const std::vector<uint8_t> rgba = Gradient(7, 5);
    std::string error;
    std::vector<uint8_t> png = ImageCodec::EncodePng(7, 5, 4, rgba.data(), &error);
    ASSERT_FALSE(png.empty()) << error;
    ImageCodec::Image image;
    ASSERT_TRUE(ImageCodec::Decode(png, &image, &error)) << error;
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.rgba, rgba);
}

TEST(ImageCodecTest, JpegDecodesWithOpaqueAlpha) {
    std::vector<uint8_t> jpeg = EncodeJpeg(16, 8);
    ImageCodec::Image image;
    std::string error;
    ASSERT_TRUE(ImageCodec::Decode(jpeg, &image, &error)) << error;
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    // The source is a flat grey of 200; the margin of 3 leaves room for JPEG's lossy compression.
    EXPECT_NEAR(image.rgba[0], 200, 3);
    // JPEG carries no alpha, so the decoder has to fill it with 255.
    EXPECT_EQ(image.rgba[3], 255);
}

TEST(ImageCodecTest, BrokenAndOversizedPicturesFailWithAReason) {
    const std::vector<uint8_t> png = [] {
        const std::vector<uint8_t> rgba = Gradient(8, 8);
        return ImageCodec::EncodePng(8, 8, 4, rgba.data(), nullptr);
    }();
    const std::vector<uint8_t> jpeg = EncodeJpeg(32, 32);
    // Both helpers take their vector by value, so the good file stays intact for the other cases.
    auto truncated = [](std::vector<uint8_t> v, size_t keep) {
        v.resize(keep);
        return v;
    };
    auto flipped = [](std::vector<uint8_t> v, size_t at) {
        v[at] ^= 0xFF;
        return v;
    };
    // The frame header of our JPEG starts with FF C0; its height and width follow the length
    // and the precision.
    auto jpeg_sized = [&](uint16_t w, uint16_t h) {
        std::vector<uint8_t> v = jpeg;
        // From the marker at i, the length is at i + 2, the precision at i + 4, the height at i +
        // 5 and the width at i + 7, high byte first: 20000 is stored as 4E 20. The bound keeps i +
        // 8 inside the file.
        for (size_t i = 0; i + 9 < v.size(); ++i) {
            if (v[i] == 0xFF && v[i + 1] == 0xC0) {
                v[i + 5] = static_cast<uint8_t>(h >> 8);
                v[i + 6] = static_cast<uint8_t>(h);
                v[i + 7] = static_cast<uint8_t>(w >> 8);
                v[i + 8] = static_cast<uint8_t>(w);
                break;
            }
        }
        return v;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Byte 29 is the first of the header's checksum: 8 of signature, 4 of length, 4 of type and 13
    // of data come before it. The end chunk takes the last 12 bytes, so cutting 20 also removes 8
    // from the chunk before it.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a picture", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature only", truncated(png, 8)},
        {"png cut in the data", truncated(png, png.size() - 20)},
        {"png header checksum broken", flipped(png, 29)},
        {"png wider than 16384", PngHeaderOnly(16385, 1)},
        {"png taller than 16384", PngHeaderOnly(1, 20000)},
        {"png with no pixels", PngHeaderOnly(0, 10)},
        {"jpeg cut short", truncated(jpeg, jpeg.size() / 2)},
        {"jpeg marker only", truncated(jpeg, 3)},
        {"jpeg wider than 16384", jpeg_sized(20000, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCodec::Image image;
        std::string error;
        EXPECT_FALSE(ImageCodec::Decode(c.bytes, &image, &error));
        EXPECT_FALSE(error.empty());
        // A failed decode must not hand over half-filled pixels.
        EXPECT_TRUE(image.rgba.empty());
    }
}

TEST(ImageCodecTest, EncodingNothingFails) {
    std::string error;
    // The size has to be refused before the null pixels are read.
    EXPECT_TRUE(ImageCodec::EncodePng(0, 4, 4, nullptr, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(ImageCodecTest, DecodeAtLeastScalesAJpegInEighthsButNeverBelowTheSideAsked) {
    const std::vector<uint8_t> jpeg = EncodeJpeg(800, 600);
    const struct {
        // One eighth of 800 x 600 is 100 x 75. Asking for 100 is met by one eighth exactly, 101
        // needs two, and 701 is more than seven eighths (700), so it takes the whole picture. 5000
        // exceeds the picture, which is not enlarged.
        int longest_side, width, height;
    } cases[] = {{100, 100, 75},  {101, 200, 150}, {500, 500, 375}, {700, 700, 525},
                 {701, 800, 600}, {0, 800, 600},   {5000, 800, 600}};
    for (const auto& c : cases) {
        ImageCodec::Image image;
        int full_width = 0, full_height = 0;
        std::string error;
        ASSERT_TRUE(ImageCodec::DecodeAtLeast(jpeg, c.longest_side, &image, &full_width,
                                              &full_height, &error))
            << error;
        EXPECT_EQ(image.width, c.width) << c.longest_side;
        EXPECT_EQ(image.height, c.height) << c.longest_side;
        EXPECT_EQ(image.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
        // The full size stays that of the file, whatever scale was decoded.
        EXPECT_EQ(full_width, 800);
        EXPECT_EQ(full_height, 600);
    }
    // A PNG always comes whole.
    const std::vector<uint8_t> rgba = Gradient(40, 30);
    std::string error;
    const std::vector<uint8_t> png = ImageCodec::EncodePng(40, 30, 4, rgba.data(), &error);
    ImageCodec::Image image;
    int full_width = 0, full_height = 0;
    ASSERT_TRUE(ImageCodec::DecodeAtLeast(png, 5, &image, &full_width, &full_height, &error));
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(full_width, 40);
    EXPECT_EQ(full_height, 30);
}

}  // namespace
}  // namespace engine
