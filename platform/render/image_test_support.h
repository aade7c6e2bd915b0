#pragma once

// Pictures made by tests: JPEG files of a flat colour, interlaced PNGs and PNG headers claiming
// any size.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <png.h>

#include <jpeglib.h>

namespace engine::image_test {

inline uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG signature and a well-formed header chunk claiming a size (no image data follows).
inline std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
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

// PngHeaderOnly followed by a short image data chunk and the end chunk: a reader gets past the
// header and sees the claimed size before it would need the pixels.
inline std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = PngHeaderOnly(width, height);
    auto chunk = [&](std::vector<uint8_t> body) {
        PutBig(png, static_cast<uint32_t>(body.size() - 4));
        png.insert(png.end(), body.begin(), body.end());
        PutBig(png, Crc32(body.data(), body.size()));
    };
    chunk({'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0x00, 0x00});
    chunk({'I', 'E', 'N', 'D'});
    return png;
}

// A w x h JPEG whose rows `row(y, rgb)` fills (w RGB pixels, top row first) at a quality.
template <class Row>
std::vector<uint8_t> EncodeJpegRows(int w, int h, int quality, Row row) {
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
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        row(static_cast<int>(info.next_scanline), pixels.data());
        JSAMPROW r = pixels.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// An interlaced (Adam7) 8-bit RGBA PNG of bottom-up rows (as ImageCodec::EncodePng takes them).
inline std::vector<uint8_t> EncodeInterlacedPng(int w, int h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgba.data() + static_cast<size_t>(h - 1 - y) * w * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A w x h JPEG of one grey (or the given colour).
inline std::vector<uint8_t> EncodeJpeg(int w, int h, uint8_t r = 200, uint8_t g = 200,
                                       uint8_t b = 200) {
    return EncodeJpegRows(w, h, 95, [&](int, uint8_t* rgb) {
        for (int x = 0; x < w; ++x)
            rgb[x * 3] = r, rgb[x * 3 + 1] = g, rgb[x * 3 + 2] = b;
    });
}

}  // namespace engine::image_test
