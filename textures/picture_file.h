#pragma once

#include <memory>
#include <string>

#include "platform/render/image_codec.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/async_operation.h"

namespace game {

// Saved picture files read back into textures. Every read goes through the picture limits of
// ImageCodec: a regular file under its size limit, a size checked from the header.
namespace PictureFile {

// The longest side a saved picture is read back at when nothing smaller is asked: above any
// picture the game saves, far below the largest one it accepts.
inline constexpr int kMaxStoredSide = 4096;

// The whole file; throws std::runtime_error with the reason when it can't be read or is not a
// regular file under the size limit.
std::string ReadAllBytes(const std::string& path);

// A new RGBA32 sRGB texture decoded from the bytes (at most kMaxStoredSide on its longest side),
// owned by the caller; none, without a log, when they do not decode.
engine::Texture2D* Decode(const std::string& bytes, bool mipChain, bool markNonReadable);

// A picture read from a file for the components that show it.
struct Loaded {
    std::shared_ptr<const engine::ImageCodec::Image> image;
    std::string error;
    // The file or its size was turned down by the limits (or it can't be opened), rather than
    // found damaged.
    bool refused = false;
    // First seen so: a component warns of a failure only then.
    bool fresh = true;
};
// The picture at `path` brought to a longest side of maxSide (0 or less: kMaxStoredSide). It is
// decoded once while anyone holds the result: every component that asks again for the same
// unchanged file and side gets the same pixels; a file that did not load is not read again
// until it changes (main thread).
Loaded Load(const std::string& path, int maxSide);

// Load with the file's read and decode on a worker: `operation` is none when the result is in
// hand at once (pixels someone holds, a file known not to load); otherwise Result() is the
// Loaded once it is done, and from then on Load of the same file and side gives the same pixels
// while anyone holds them.
class AsyncLoad {
  public:
    std::shared_ptr<engine::AsyncOperation> operation() const;
    // Main thread, once the operation is done (or when there is none).
    const Loaded& Result();

    struct State;
    explicit AsyncLoad(std::shared_ptr<State> state) : state_(std::move(state)) {}

  private:
    std::shared_ptr<State> state_;
};
AsyncLoad LoadAsync(const std::string& path, int maxSide);

// A new RGBA32 sRGB texture of the pixels, named `name`, owned by the caller.
engine::Texture2D* MakeTexture(const engine::ImageCodec::Image& image, const std::string& name,
                               bool mipChain, bool markNonReadable);

}  // namespace PictureFile
}  // namespace game
