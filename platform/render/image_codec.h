#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// PNG (libpng) and JPEG (libjpeg-turbo) pictures in memory and in files.
namespace ImageCodec {

// Pictures are refused above these sizes, read from the header before any pixel: a side of
// 16384 (the largest texture) and 50 megapixels (a phone's largest photo passes).
inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = 50'000'000;
// Picture files above this size are refused unread.
inline constexpr uintmax_t kMaxFileBytes = uintmax_t{256} << 20;

// 8-bit RGBA pixels, rows from the bottom up (as textures hold them).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

enum class Format { Unknown, Png, Jpeg };
Format Sniff(std::span<const uint8_t> bytes);

// Decodes a PNG or JPEG file at its own size. False with *error on a damaged, truncated,
// oversized or unknown picture; never throws.
bool Decode(std::span<const uint8_t> bytes, Image* out, std::string* error);

// As Decode, for a picture that will be brought down to a longest side (0 or less: its own
// size), never holding the picture at its own size when it is larger: a JPEG is decoded through
// libjpeg's own scaling, in eighths, at the smallest size whose longest side is still
// `longest_side` or more; a PNG is averaged row by row, while decoding, over squares of a whole
// number of pixels, the largest whose result keeps that longest side. Either comes smaller
// rather than hold more than 16 megapixels (an interlaced PNG, whose squares are all held at
// once: 2 million squares). `linear` averages the values as they are instead of as sRGB colours.
// A JPEG of 2 megapixels or more (as decoded) is decoded in bands of rows on the encode workers,
// row for row as one pass gives it.
// *full_width and *full_height get the picture's own size.
bool DecodeAtLeast(std::span<const uint8_t> bytes, int longest_side, Image* out, int* full_width,
                   int* full_height, std::string* error, bool linear = false);

// Which file a picture was read from, and its state then.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the regular file at the path; none when it is not one.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// The bytes of a picture file: a regular file of 1 to kMaxFileBytes bytes, else none with *error.
std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string* error,
                                    FileStamp* stamp = nullptr);

// Decodes a picture file (a regular file of at most kMaxFileBytes; a PNG streamed, a JPEG of up
// to 64 MB read whole, so that a large one decodes in bands of rows on the encode workers)
// brought to a longest side by ImageResize::FitLongestSide (0 or less: its own size), as
// DecodeAtLeast then ImageResize::Resize (a picture DecodeAtLeast gave smaller stays so). False
// with *error; safe on any thread. *stamp gets the file that was read; *refused tells a file or a
// size that the limits turn down (or a file that can't be opened) from a damaged picture.
bool DecodeFile(const std::filesystem::path& file, int longest_side, bool linear, Image* out,
                std::string* error, FileStamp* stamp = nullptr, bool* refused = nullptr);

// The same for bytes in memory.
bool DecodeToFit(std::span<const uint8_t> bytes, int longest_side, bool linear, Image* out,
                 std::string* error);

// What the decoder did since the last reset, for tests and benchmarks: how many pictures it
// decoded (past their header) and the most pixels one of its buffers held.
struct DecodeStats {
    int64_t decodes = 0;
    int64_t largest_buffer = 0;
};
DecodeStats Stats();
void ResetStats();

// An 8-bit PNG of `channels` 3 (RGB) or 4 (RGBA) from bottom-up rows; empty with *error on
// failure.
std::vector<uint8_t> EncodePng(int width, int height, int channels, const uint8_t* pixels,
                               std::string* error);

}  // namespace ImageCodec
}  // namespace engine
