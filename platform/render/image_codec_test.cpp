#include "platform/render/image_codec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"

#include "platform/render/image_test_support.h"

namespace engine {
namespace {

using image_test::EncodeJpeg;
using image_test::PngHeaderOnly;
using testing::TempFolder;
namespace fs = std::filesystem;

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
        EXPECT_EQ(full_width, 800);
        EXPECT_EQ(full_height, 600);
    }
}

// A plain one-pass libjpeg decode at scale/8 into bottom-up RGBA rows.
std::vector<uint8_t> OnePassJpeg(const std::vector<uint8_t>& jpeg, unsigned scale) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = scale;
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t row_bytes = static_cast<size_t>(info.output_width) * 4;
    std::vector<uint8_t> rgba(row_bytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + (info.output_height - 1 - info.output_scanline) * row_bytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgba;
}

// A picture large enough to decode in bands on the workers: every row as one pass gives it, at
// its own size and scaled (band edges that fall inside a block row too), from memory and from a
// file; cut short or damaged in its middle it fails, its bands ending before it returns.
TEST(ImageCodecTest, ALargeJpegDecodesInBandsToTheRowsOfOnePass) {
    uint32_t noise = 99;
    const std::vector<uint8_t> jpeg =
        image_test::EncodeJpegRows(2400, 1800, 90, [&](int row, uint8_t* rgb) {
            for (int x = 0; x < 2400 * 3; ++x) {
                noise = noise * 1103515245u + 12345u;
                rgb[x] = static_cast<uint8_t>((x / 3 + row) / 9 + (noise >> 27));
            }
        });
    const struct {
        int longest_side;
        unsigned scale;
    } cases[] = {{0, 8}, {1750, 6}, {2000, 7}};
    TempFolder folder;
    const fs::path file = folder.path() / "big.jpg";
    WriteFileAtomic(file, {reinterpret_cast<const char*>(jpeg.data()), jpeg.size()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longest_side);
        const std::vector<uint8_t> expected = OnePassJpeg(jpeg, c.scale);
        ImageCodec::Image image, from_file;
        int width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(
            ImageCodec::DecodeAtLeast(jpeg, c.longest_side, &image, &width, &height, &error))
            << error;
        EXPECT_TRUE(image.rgba == expected);
        ASSERT_TRUE(ImageCodec::DecodeFile(file, 0, false, &from_file, &error)) << error;
        EXPECT_TRUE(from_file.rgba == OnePassJpeg(jpeg, 8));
    }
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 3 / 5));
    std::vector<uint8_t> damaged = jpeg;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 4000; ++i)
        damaged[i] = static_cast<uint8_t>(damaged[i] * 7 + 1);
    for (const auto& broken : {cut, damaged}) {
        ImageCodec::Image image;
        int width = 0, height = 0;
        std::string error;
        EXPECT_FALSE(ImageCodec::DecodeAtLeast(broken, 0, &image, &width, &height, &error));
        EXPECT_NE(error.find("damaged JPEG"), std::string::npos) << error;
    }
}

// One colour per square of 4 x 4 pixels: opaque black and white halves, or transparent red
// beside opaque blue.
std::vector<uint8_t> Squares(int w, int h, bool transparent_red) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            const bool odd = (x + y) % 2 == 1;
            if (transparent_red) {
                p[0] = odd ? 255 : 0, p[1] = 0, p[2] = odd ? 0 : 255, p[3] = odd ? 0 : 255;
            } else {
                p[0] = p[1] = p[2] = odd ? 255 : 0, p[3] = 255;
            }
        }
    return rgba;
}

TEST(ImageCodecTest, ABigPngIsAveragedWhileDecodingAndNeverHeldWhole) {
    const struct {
        const char* name;
        bool interlaced;
    } kinds[] = {{"rows in order", false}, {"interlaced", true}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<uint8_t> rgba = Gradient(40, 30);
        const std::vector<uint8_t> png =
            kind.interlaced ? image_test::EncodeInterlacedPng(40, 30, rgba)
                            : ImageCodec::EncodePng(40, 30, 4, rgba.data(), nullptr);
        ImageCodec::Image image;
        int full_width = 0, full_height = 0;
        std::string error;
        ImageCodec::ResetStats();
        ASSERT_TRUE(ImageCodec::DecodeAtLeast(png, 5, &image, &full_width, &full_height, &error))
            << error;
        // Squares of 8: the last row of squares holds the 6 rows left over.
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 4);
        EXPECT_EQ(full_width, 40);
        EXPECT_EQ(full_height, 30);
        EXPECT_LE(ImageCodec::Stats().largest_buffer, 5 * 4);
        // At its own size it is every byte.
        ASSERT_TRUE(ImageCodec::Decode(png, &image, &error)) << error;
        EXPECT_EQ(image.rgba, rgba);
    }
    // The average is of light (sRGB) unless asked linear, and weighs colours by their alpha.
    const struct {
        const char* name;
        bool transparent_red, linear;
        uint8_t r, g, b, a;
    } averages[] = {{"black and white as colours", false, false, 188, 188, 188, 255},
                    {"black and white as values", false, true, 128, 128, 128, 255},
                    {"transparent red beside blue", true, false, 0, 0, 255, 128}};
    for (const auto& c : averages) {
        SCOPED_TRACE(c.name);
        for (bool interlaced : {false, true}) {
            const std::vector<uint8_t> rgba = Squares(16, 16, c.transparent_red);
            const std::vector<uint8_t> png =
                interlaced ? image_test::EncodeInterlacedPng(16, 16, rgba)
                           : ImageCodec::EncodePng(16, 16, 4, rgba.data(), nullptr);
            ImageCodec::Image image;
            int w = 0, h = 0;
            std::string error;
            ASSERT_TRUE(ImageCodec::DecodeAtLeast(png, 2, &image, &w, &h, &error, c.linear));
            ASSERT_EQ(image.rgba.size(), 2u * 2 * 4);
            EXPECT_NEAR(image.rgba[0], c.r, 1) << interlaced;
            EXPECT_NEAR(image.rgba[1], c.g, 1) << interlaced;
            EXPECT_NEAR(image.rgba[2], c.b, 1) << interlaced;
            EXPECT_NEAR(image.rgba[3], c.a, 1) << interlaced;
        }
    }
}

TEST(ImageCodecTest, APictureOverTheBudgetIsRefusedFromItsHeader) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"8192 x 8192 png", image_test::PngClaimingSize(8192, 8192), "50 megapixels"},
        {"16384 x 16384 png", image_test::PngClaimingSize(16384, 16384), "50 megapixels"},
        {"16385 x 1 png", image_test::PngClaimingSize(16385, 1), "16384 a side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side : {0, 256}) {
            ImageCodec::ResetStats();
            ImageCodec::Image image;
            std::string error;
            EXPECT_FALSE(ImageCodec::DecodeToFit(c.bytes, side, false, &image, &error));
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            EXPECT_EQ(ImageCodec::Stats().largest_buffer, 0);
        }
    }
}

TEST(ImageCodecTest, PictureFilesAreReadOnlyFromRegularFilesUnderTheSizeLimit) {
    TempFolder temp;
    const fs::path picture = temp.path() / "ok.png";
    {
        const std::vector<uint8_t> rgba = Gradient(300, 200);
        const std::vector<uint8_t> png = ImageCodec::EncodePng(300, 200, 4, rgba.data(), nullptr);
        ASSERT_TRUE(WriteFileAtomic(picture, std::string(png.begin(), png.end())));
    }
    const fs::path huge = temp.path() / "huge.png";
    {
        std::ofstream(huge) << "\x89PNG";
        fs::resize_file(huge, ImageCodec::kMaxFileBytes + 1);
    }
    const fs::path pipe = temp.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path empty = temp.path() / "empty.png";
    std::ofstream{empty};
    const struct {
        const char* name;
        fs::path file;
        const char* why;
    } refused[] = {
        {"a device", "/dev/zero", "not a regular file"},
        {"a pipe", pipe, "not a regular file"},
        {"a folder", temp.path(), "not a regular file"},
        {"a file of the kernel's", "/proc/self/mem", "empty"},
        {"an empty file", empty, "empty"},
        {"a file above the limit", huge, "above the limit"},
        {"no file", temp.path() / "gone.png", "can't be opened"},
        {"no path", fs::path(), "no file"},
        {"a text file", "/etc/passwd", "not a PNG or JPEG"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ImageCodec::Image image;
        std::string error;
        EXPECT_FALSE(ImageCodec::DecodeFile(c.file, 64, false, &image, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        if (std::string(c.why) != "not a PNG or JPEG") {
            error.clear();
            EXPECT_FALSE(ImageCodec::ReadFile(c.file, &error));
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
    // A picture comes at the fit of its longest side, and says which file it came from.
    ImageCodec::Image image;
    std::string error;
    ImageCodec::FileStamp stamp;
    ImageCodec::ResetStats();
    ASSERT_TRUE(ImageCodec::DecodeFile(picture, 64, false, &image, &error, &stamp)) << error;
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 43);
    EXPECT_LE(ImageCodec::Stats().largest_buffer, 75 * 50);
    EXPECT_EQ(ImageCodec::StampOf(picture), stamp);
    EXPECT_EQ(ImageCodec::ReadFile(picture, &error)->size(), fs::file_size(picture));
}

}  // namespace
}  // namespace engine
