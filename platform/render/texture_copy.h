#pragma once

#include <string>

#include "platform/render/texture.h"
#include "platform/render/texture_2d.h"

namespace engine {

// Readable copies of any texture, readable or not, made on the graphics device: the source is
// stretched bilinearly into a pooled temporary target (no depth, 8-bit, sRGB), which is read
// back once into a new RGBA32 sRGB texture. The active target and the pool are as they were
// afterwards on every path. A non-readable texture whose pixels the device has not taken yet
// (one never drawn since its Apply) is copied from those pixels on the CPU instead, resized by
// ImageResize::Resize when the size differs.
namespace TextureCopy {

struct Options {
    // The copy's mipmap chain, and whether its upload recomputes the chain.
    bool mipChain = false;
    bool regenerateMipmaps = false;
    // The source goes right after: a copy of its size from its pending pixels takes them
    // instead of copying them (the source is left with none to upload).
    bool sourceGoes = false;
};

// A new readable texture of width x height (owned by the caller: engine::Destroy), or none with
// *error for no source, a size out of range or a failed read-back.
Texture2D* ToReadable(Texture* source, int width, int height, Options options, std::string* error);

}  // namespace TextureCopy
}  // namespace engine
