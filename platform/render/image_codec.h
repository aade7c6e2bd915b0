#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// PNG (libpng) and JPEG (libjpeg-turbo) pictures in memory.
namespace ImageCodec {

// Pictures from outside are refused above these sizes.
inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = int64_t{1} << 28;

// 8-bit RGBA pixels, rows from the bottom up (as textures hold them).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

enum class Format { Unknown, Png, Jpeg };
Format Sniff(std::span<const uint8_t> bytes);

// Decodes a PNG or JPEG file. False with *error on a damaged, truncated, oversized or unknown
// picture; never throws.
bool Decode(std::span<const uint8_t> bytes, Image* out, std::string* error);

// As Decode, for a picture that will be brought down to a longest side: a JPEG is decoded
// through libjpeg's own scaling, in eighths, at the smallest size whose longest side is still
// `longest_side` or more (0 or less: its own size); a PNG always comes at its own size.
// *full_width and *full_height get the picture's own size.
bool DecodeAtLeast(std::span<const uint8_t> bytes, int longest_side, Image* out, int* full_width,
                   int* full_height, std::string* error);

// An 8-bit PNG of `channels` 3 (RGB) or 4 (RGBA) from bottom-up rows; empty with *error on
// failure.
std::vector<uint8_t> EncodePng(int width, int height, int channels, const uint8_t* pixels,
                               std::string* error);

}  // namespace ImageCodec
}  // namespace engine
