// PNG and JPEG decoding of pictures from outside (gallery picks, saved files).

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/render/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::ImageCodec::Image image;
    std::string error;
    if (engine::ImageCodec::Decode({data, size}, &image, &error) &&
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        std::abort();
    return 0;
}
