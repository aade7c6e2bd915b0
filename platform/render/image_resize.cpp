/*
 * Works out the size a picture gets under a side limit, and resamples RGBA pixels to a given size
 * with stb_image_resize. The two steps are independent: a caller can pass the fitted size on to
 * Resize or choose its own. The stb implementation is compiled into this file with static linkage,
 * so its symbols do not clash with another copy.
 */
#include "platform/render/image_resize.h"

#include <cmath>
#include <new>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace engine::ImageResize {

namespace {

// Nearest whole number, halves to even (the default rounding mode), at least 1.
int RoundSide(float x) {
    const long n = std::lrintf(x);
    return n < 1 ? 1 : static_cast<int>(n);
}

}  // namespace

PictureSize FitLongestSide(int width, int height, int limit) {
    // Sides of zero or less are handed back too, which keeps the division below away from zero.
    if (limit <= 0 || width <= 0 || height <= 0 || (width <= limit && height <= limit))
        return {width, height};
    // For 1500 x 1000 at 1024 the aspect is 1.5, and 1024 / 1.5 = 682.67 gives 1024 x 683.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float side = static_cast<float>(limit);
    if (width < height)
        return {RoundSide(aspect * side), limit};
    return {limit, RoundSide(side / aspect)};
}

bool Resize(const ImageCodec::Image& source, int width, int height, bool linear,
            ImageCodec::Image* out, std::string* error) {
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0 ||
        source.rgba.size() < static_cast<size_t>(source.width) * source.height * 4) {
        *error = "no pixels to resize";
        return false;
    }
    // An equal size is a plain copy, so the bytes stay exact instead of passing through the
    // filter.
    if (width == source.width && height == source.height) {
        *out = source;
        return true;
    }
    // Built aside, so *out keeps its old content on failure and may even be the source itself.
    ImageCodec::Image result;
    try {
        result.rgba.resize(static_cast<size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory for the resized picture";
        return false;
    }
    // Strides of 0 mean tightly packed rows of 4 channels. In the sRGB call, 3 names the alpha
    // channel and the closing 0 sets no flags, so colours are weighted by alpha.
    const int ok = linear
                       ? stbir_resize_uint8(source.rgba.data(), source.width, source.height, 0,
                                            result.rgba.data(), width, height, 0, 4)
                       : stbir_resize_uint8_srgb(source.rgba.data(), source.width, source.height, 0,
                                                 result.rgba.data(), width, height, 0, 4, 3, 0);
    if (!ok) {
        *error = "not enough memory to resize the picture";
        return false;
    }
    result.width = width;
    result.height = height;
    *out = std::move(result);
    return true;
}

}  // namespace engine::ImageResize
