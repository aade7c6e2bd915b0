#include "platform/render/image_codec.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <cstdio>

namespace engine {
namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG signature and a well-formed header chunk claiming a size (no image data follows).
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    PutBig(chunk, width);
    PutBig(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    PutBig(png, 13);
    png.insert(png.end(), chunk.begin(), chunk.end());
    PutBig(png, Crc32(chunk.data(), chunk.size()));
    return png;
}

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

std::vector<uint8_t> EncodeJpeg(int w, int h) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3, 200);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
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
    EXPECT_NEAR(image.rgba[0], 200, 3);
    EXPECT_EQ(image.rgba[3], 255);
}

TEST(ImageCodecTest, BrokenAndOversizedPicturesFailWithAReason) {
    const std::vector<uint8_t> png = [] {
        const std::vector<uint8_t> rgba = Gradient(8, 8);
        return ImageCodec::EncodePng(8, 8, 4, rgba.data(), nullptr);
    }();
    const std::vector<uint8_t> jpeg = EncodeJpeg(32, 32);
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
        EXPECT_TRUE(image.rgba.empty());
    }
}

TEST(ImageCodecTest, EncodingNothingFails) {
    std::string error;
    EXPECT_TRUE(ImageCodec::EncodePng(0, 4, 4, nullptr, &error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace engine
