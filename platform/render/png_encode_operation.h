#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/async_operation.h"

namespace engine {

// A PNG encoding off the main thread (PngEncoder::EncodeAsync), with the write of its file when
// one was given. It is done at the start of a later frame, so a routine that waits for it
// resumes in that frame, once the file has been written whole or the write has failed.
class PngEncodeOperation : public AsyncOperation {
  public:
    // Done, encoded, and written when a file was given.
    bool ok() const { return IsDone() && error_.empty(); }
    // Why it failed; empty while running and after an encode that worked.
    const std::string& error() const { return error_; }
    // The PNG, when no file was given (a file's bytes are not kept).
    std::vector<uint8_t>& png() { return png_; }
    // The pixels that were encoded, handed back once done (for a texture of what was saved).
    std::vector<uint8_t>& pixels() { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }

  private:
    friend class PngEncoder;
    std::string error_;
    std::vector<uint8_t> png_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0, channels_ = 0;
};

}  // namespace engine
