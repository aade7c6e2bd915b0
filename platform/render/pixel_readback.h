#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/rect.h"
#include "platform/render/render_device.h"
#include "platform/scene/async_operation.h"

namespace engine {

class Engine;
class RenderTexture;

// Pixels of a render target on their way back from the device (PixelReadback::ReadAsync). It is
// done at the start of a later frame, once the driver has drawn and copied them, so the frame
// that asked does not wait for the drawing it queued.
class PixelReadOperation : public AsyncOperation {
  public:
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    // Rows from the bottom up; empty after a failed read. The caller may take them.
    std::vector<uint8_t>& pixels() { return pixels_; }
    bool ok() const { return isDone() && error_.empty(); }
    // Why the read failed; empty while running and after a read that worked.
    const std::string& error() const { return error_; }

  private:
    friend class PixelReadback;
    int width_ = 0, height_ = 0, channels_ = 4;
    std::vector<uint8_t> pixels_;
    std::string error_;
    RenderDevice* device_ = nullptr;
    RenderDevice::PendingRead read_;
};

// Read-backs that don't stall the frame: on a device through a pixel buffer collected at a
// later frame's start; on the CPU stand-in read at once and done at the next frame's start.
class PixelReadback {
  public:
    explicit PixelReadback(Engine& engine);
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;
    static PixelReadback* Current();

    // Reads the rectangle of a target (none: the screen), which must lie inside it, as 3 (RGB)
    // or 4 (RGBA) channels. The target may be changed or destroyed right after: the read is
    // queued behind what was drawn before it. A read the driver refuses is done at once with
    // the error.
    std::shared_ptr<PixelReadOperation> ReadAsync(RenderTexture* source, RectInt rect,
                                                  int channels);
    // Collects a running read at once, waiting for the driver (tests, tools).
    void Finish(PixelReadOperation& operation);
    int running() const { return static_cast<int>(running_.size()); }

  private:
    void FrameStart();
    // True when the read ended (its operation done).
    bool Collect(PixelReadOperation& operation, bool wait);

    std::vector<std::shared_ptr<PixelReadOperation>> running_;
};

}  // namespace engine
