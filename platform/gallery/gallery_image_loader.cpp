/*
 * Turns a picture file into pixels, and the pixels into a texture. DecodeFile reads, decodes and
 * resizes without touching a texture, so a worker thread can run it, while MakeTexture belongs on
 * the main thread. LoadImageAtPath runs the two in a row and turns a failure into a warning and a
 * null result; the asynchronous load of the gallery service calls the same steps apart.
 */
#include "platform/gallery/gallery_image_loader.h"

#include <span>
#include <system_error>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/render/image_resize.h"
#include "platform/render/render_asset.h"
#include "platform/render/texture_2d.h"

namespace engine::GalleryImageLoader {

namespace fs = std::filesystem;

bool DecodeFile(const fs::path& file, int maxSize, bool linear, ImageCodec::Image* out,
                std::string* error) {
    std::error_code ec;
    if (file.empty()) {
        *error = "no file was given";
        return false;
    }
    // When the size can't be read, ec is set and the limit is skipped, which leaves ReadFileBytes
    // to decide.
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxFileBytes) {
        *error = "the file has " + std::to_string(size) + " bytes, above the limit of " +
                 std::to_string(kMaxFileBytes);
        return false;
    }
    const std::optional<std::string> bytes = ReadFileBytes(file, error);
    if (!bytes)
        return false;
    ImageCodec::Image image;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    int width = 0, height = 0;
    // A JPEG comes already near the size wanted; the size follows from the picture's own.
    if (!ImageCodec::DecodeAtLeast(std::span<const uint8_t>(data, bytes->size()), maxSize, &image,
                                   &width, &height, error))
        return false;
    // The target follows from the picture's own size, since `image` may already be reduced: 400 x
    // 300 with maxSize 100 gives 100 x 75, whatever size the decoder returned.
    const PictureSize fit = ImageResize::FitLongestSide(width, height, maxSize);
    if (fit.width == image.width && fit.height == image.height) {
        *out = std::move(image);
        return true;
    }
    return ImageResize::Resize(image, fit.width, fit.height, linear, out, error);
}

Texture2D* MakeTexture(ImageCodec::Image image, const std::string& name,
                       bool markTextureNonReadable, bool generateMipmaps, bool linearColorSpace) {
    auto* texture = NewAsset<Texture2D>(image.width, image.height, TextureFormat::RGBA32,
                                        generateMipmaps, linearColorSpace);
    texture->set_name(name);
    // The pixels must be in place before Apply, which builds the mipmaps from them and can end
    // their readability.
    texture->raw_pixels() = std::move(image.rgba);
    texture->Apply(generateMipmaps, markTextureNonReadable);
    return texture;
}

void LogFailedLoad(const std::string& path, const std::string& why) {
    Log::Warning("[Gallery] Could not load the picture " + path + ": " + why);
}

Texture2D* LoadImageAtPath(const std::string& path, int maxSize, bool markTextureNonReadable,
                           bool generateMipmaps, bool linearColorSpace) {
    ImageCodec::Image image;
    std::string error;
    if (!DecodeFile(path, maxSize, linearColorSpace, &image, &error)) {
        LogFailedLoad(path, error);
        return nullptr;
    }
    // The stem drops folder and extension: "/pics/photo.jpg" names the texture "photo".
    return MakeTexture(std::move(image), fs::path(path).stem().string(), markTextureNonReadable,
                       generateMipmaps, linearColorSpace);
}

}  // namespace engine::GalleryImageLoader
