// PNG and JPEG decoding of pictures from outside (gallery picks, saved files, thumbnails): at
// their own size, and brought down while decoding (PNG rows averaged, interlaced or not; JPEG
// scaled), to a side taken from the input's last byte.

#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/render/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto whole = [](const engine::ImageCodec::Image& image) {
        return image.width > 0 && image.height > 0 &&
               image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
    };
    engine::ImageCodec::Image image;
    std::string error;
    if (engine::ImageCodec::Decode({data, size}, &image, &error) && !whole(image))
        std::abort();
    const int side = size > 0 ? 1 + data[size - 1] % 64 : 1;
    int full_width = 0, full_height = 0;
    if (engine::ImageCodec::DecodeAtLeast({data, size}, side, &image, &full_width, &full_height,
                                          &error, size % 2 == 0) &&
        (!whole(image) || image.width > full_width || image.height > full_height))
        std::abort();
    if (engine::ImageCodec::DecodeToFit({data, size}, side, false, &image, &error) &&
        (!whole(image) || std::max(image.width, image.height) > side))
        std::abort();
    return 0;
}
