#include "platform/gallery/gallery_image_loader.h"

#include "platform/core/log.h"
#include "platform/render/render_asset.h"
#include "platform/render/texture_2d.h"

namespace engine::GalleryImageLoader {

namespace fs = std::filesystem;

bool DecodeFile(const fs::path& file, int maxSize, bool linear, ImageCodec::Image* out,
                std::string* error) {
    return ImageCodec::DecodeFile(file, maxSize, linear, out, error);
}

Texture2D* MakeTexture(ImageCodec::Image image, const std::string& name,
                       bool markTextureNonReadable, bool generateMipmaps, bool linearColorSpace) {
    auto* texture = NewAsset<Texture2D>(image.width, image.height, TextureFormat::RGBA32,
                                        generateMipmaps, linearColorSpace, std::move(image.rgba));
    texture->SetName(name);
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
    if (!GalleryImageLoader::DecodeFile(path, maxSize, linearColorSpace, &image, &error)) {
        LogFailedLoad(path, error);
        return nullptr;
    }
    return MakeTexture(std::move(image), fs::path(path).stem().string(), markTextureNonReadable,
                       generateMipmaps, linearColorSpace);
}

}  // namespace engine::GalleryImageLoader
