#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A fast PNG encoder for large pictures (photos, liveries): every row with the "up" filter,
// deflated at zlib's fastest level in bands of rows on worker threads whose streams are joined
// into one, so a 4K photo takes a fraction of what libpng's defaults take. The output is a
// standard 8-bit PNG that any decoder reads.
class PngWriter {
  public:
    PngWriter() = delete;
    // 8-bit RGB (channels 3) or RGBA (4) pixels, rows from the bottom up. At most `threads`
    // workers (0: one per core, up to 8). Empty with *error on failure.
    static std::vector<uint8_t> Encode(int width, int height, int channels, const uint8_t* pixels,
                                       std::string* error, int threads = 0);
};

}  // namespace engine
