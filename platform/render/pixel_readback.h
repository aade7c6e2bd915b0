#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/render/rect.h"
#include "platform/render/render_device.h"
#include "platform/render/render_texture.h"
#include "platform/scene/async_operation.h"

namespace engine {

class Engine;

// Pixels of a render target on their way back from the device (PixelReadback::ReadAsync). It is
// done at the start of a later frame, once the driver has drawn them, so the frame that asked
// does not wait for the drawing it queued.
class PixelReadOperation : public AsyncOperation {
  public:
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    // Rows from the bottom up; empty after a failed read. The caller may take them.
    std::vector<uint8_t>& pixels() { return pixels_; }
    bool ok() const { return IsDone() && error_.empty(); }
    // Why the read failed; empty while running and after a read that worked.
    const std::string& error() const { return error_; }

  private:
    friend class PixelReadback;
    int width_ = 0, height_ = 0, channels_ = 4;
    RectInt rect_;
    std::vector<uint8_t> pixels_;
    std::string error_;
    // A read waiting for the driver: the target it reads (owned from then on), the device and
    // its marker behind the target's drawing.
    Ref<RenderTexture> target_;
    RenderDevice* device_ = nullptr;
    void* fence_ = nullptr;
};

// Read-backs that don't stall the frame. A target handed over is read once the driver has
// finished drawing it, at a later frame's start, then released and destroyed; the rest (the
// screen, a target kept, the CPU stand-in) is read at once and done at the next frame's start.
class PixelReadback {
  public:
    explicit PixelReadback(Engine& engine);
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;
    static PixelReadback* Current();

    // Reads the rectangle of a target (none: the screen), which must lie inside it, as 3 (RGB)
    // or 4 (RGBA) channels. With handOver the read owns the target: nothing may draw into it,
    // and it is released and destroyed when the read ends, on every path. A read that can't be
    // made is done at once with the error.
    std::shared_ptr<PixelReadOperation> ReadAsync(RenderTexture* source, RectInt rect, int channels,
                                                  bool handOver = false);
    // Ends a running read at once, waiting for the driver (tests, tools).
    void Finish(PixelReadOperation& operation);
    int running() const { return static_cast<int>(running_.size()); }

  private:
    void FrameStart();
    // Reads the pixels now; the error on failure.
    static void ReadNow(PixelReadOperation& op, RenderTexture* source);
    // True when the read ended (its operation done).
    static bool Collect(PixelReadOperation& op, bool wait);

    std::vector<std::shared_ptr<PixelReadOperation>> running_;
};

}  // namespace engine
