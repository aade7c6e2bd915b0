#include "platform/render/texture.h"

#include <algorithm>

namespace engine {

void Texture::SetFilterMode(FilterMode mode) {
    if (mode == filter_)
        return;
    filter_ = mode;
    ++sampler_version_;
}

void Texture::SetWrapMode(TextureWrapMode mode) {
    if (mode == wrap_)
        return;
    wrap_ = mode;
    ++sampler_version_;
}

// Halves the longer side, rounding down, until it reaches 1: 256 x 64 gives 9 levels, 5 x 3 gives
// 3.
int Texture::FullMipCount(int width, int height) {
    int side = std::max(1, std::max(width, height));
    int levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}

}  // namespace engine
