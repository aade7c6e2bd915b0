#pragma once

#include <string>

#include "platform/render/image_codec.h"

namespace engine {

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// Fitting pictures to a longest side.
namespace ImageResize {

// The size of a w x h picture brought to a longest side of `limit`: unchanged when `limit` is 0
// or less or neither side exceeds it (never enlarged). Otherwise the aspect a = w / h in single
// precision gives N(a * limit) x limit for a portrait picture, limit x N(limit / a) for the
// rest, N rounding to the nearest whole number with halves to even; a side that rounds to 0 is 1.
PictureSize FitLongestSide(int width, int height, int limit);

// The picture resampled to width x height: a separable cubic filter (Mitchell bringing down,
// Catmull-Rom enlarging) over alpha-weighted pixels, in linear light unless `linear` (the values
// as they are). It runs in `bands` of rows on the encode workers and the calling thread (0: a
// few per worker; 1: all on the calling thread), each band giving the very bytes one pass
// would. False with *error when a size is not positive or memory runs out. Safe on any thread.
bool Resize(const ImageCodec::Image& source, int width, int height, bool linear,
            ImageCodec::Image* out, std::string* error, int bands = 0);

}  // namespace ImageResize
}  // namespace engine
