#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A fast PNG encoder for large pictures (photos, liveries): each row takes the filter with the
// smallest residuals, as libpng's default does, and the rows are deflated with run-length
// matching at zlib's fastest level in bands of rows on the encode workers, whose streams are
// joined into one. Files come out about as small as libpng's defaults make them in a fraction
// of its time. The output is a standard 8-bit PNG that any decoder reads.
class PngWriter {
  public:
    PngWriter() = delete;
    // 8-bit RGB (channels 3) or RGBA (4) pixels, rows from the bottom up, in at most `threads`
    // bands (0: one per core, up to 8; 1: all on the calling thread). Empty with *error on
    // failure. Safe to call from any thread.
    static std::vector<uint8_t> Encode(int width, int height, int channels, const uint8_t* pixels,
                                       std::string* error, int threads = 0);
};

}  // namespace engine
