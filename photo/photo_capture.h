#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/pixel_readback.h"

namespace game {

// 8-bit RGB pixels, rows from the bottom up.
struct PhotoPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    bool empty() const { return rgb.empty(); }
};

// Takes the pixels of a photo: a camera rendered once into an off-screen target of
// (width x superSize) by (height x superSize), or, without a camera, the screen as drawn.
// Throws std::exception with a message on failure (a photo larger than the largest render
// target, memory that can't be had, a failed read-back). The camera's target and the
// active render target are put back and the off-screen target destroyed on every path.
class PhotoCapture {
  public:
    PhotoCapture() = delete;
    // The photo drawn now, its RGB pixels on their way back (done at a later frame's start, when
    // the driver has drawn it; the off-screen target goes then): the frame that draws it doesn't
    // wait for the driver's drawing and copy. The screen is read at once.
    static std::shared_ptr<engine::PixelReadOperation> StartFromCamera(engine::Camera& cam,
                                                                       int width, int height,
                                                                       int superSize);
    static std::shared_ptr<engine::PixelReadOperation> StartFromScreen(int width, int height);
    // The picture of a finished read; throws with the read's error.
    static PhotoPicture Picture(engine::PixelReadOperation& read);
    // The same, waiting for the pixels.
    static PhotoPicture FromCamera(engine::Camera& cam, int width, int height, int superSize);
    static PhotoPicture FromScreen(int width, int height);
    // The largest side of a render target: the device's when one draws.
    static int MaxTargetSide();
};

}  // namespace game
