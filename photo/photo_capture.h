#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/camera.h"
#include "platform/render/pixel_readback.h"
#include "platform/render/render_texture.h"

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
    // Throws unless a photo of width x height times superSize can be taken.
    static void CheckSize(int width, int height, int superSize);
};

// A camera's photo of (width x superSize) by (height x superSize) drawn in tiles of width by
// half of height, each through its part of the same view (the projection off centre), so a
// frame that draws one tile draws half a screen's worth. Each tile is read back at a later
// frame and the picture is put together from them: the same pixels as one render of the whole.
// The camera's pose and projection are those of when the capture was made, so the camera
// moving in between changes nothing; after each tile the camera is as it was. Every tile is
// culled with its own part of the view.
class TiledCapture {
  public:
    // Throws as StartFromCamera does (too large a photo, no engine running).
    TiledCapture(engine::Camera& cam, int width, int height, int superSize);
    TiledCapture(const TiledCapture&) = delete;
    TiledCapture& operator=(const TiledCapture&) = delete;

    // Draws the next tile, or every tile left when `all` (the world won't stand still until
    // the next frame). Throws when the camera is gone.
    void DrawNext(bool all);
    bool drawn() const { return next_ == columns_ * rows_; }
    int tiles() const { return columns_ * rows_; }
    const std::vector<std::shared_ptr<engine::PixelReadOperation>>& reads() const { return reads_; }
    // Puts the rows of every band of tiles read back by now into the picture, so that no
    // frame copies the whole of it. Throws with a failed read's error.
    void Gather();
    // The whole picture once every read is done; throws with a read's error.
    PhotoPicture Picture();

  private:
    // A tile's pixels in the picture; tiles from the bottom left, a row at a time, as the
    // picture's rows run.
    engine::RectInt TileRect(int index) const;
    void DrawTile(int index);

    engine::Ref<engine::Camera> cam_;
    int width_ = 0, height_ = 0, columns_ = 1, rows_ = 1;
    engine::Vector3 position_;
    engine::Quaternion rotation_;
    engine::Matrix4 projection_;
    engine::RectInt view_;  // the camera's rectangle in the photo
    int next_ = 0;
    std::vector<std::shared_ptr<engine::PixelReadOperation>> reads_;
    int gathered_rows_ = 0;  // rows of tiles in the picture
    PhotoPicture picture_;
};

}  // namespace game
