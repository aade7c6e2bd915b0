#include "platform/render/texture_copy.h"

#include <algorithm>

#include "platform/render/graphics.h"
#include "platform/render/image_codec.h"
#include "platform/render/image_resize.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target_scope.h"

namespace engine::TextureCopy {

namespace {

int LargestSide() {
    int side = ImageCodec::kMaxSide;
    const RenderSystem* system = RenderSystem::Current();
    if (system && system->device())
        side = std::min(side, system->device()->MaxTargetSize());
    return side;
}

bool Fail(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
}

// A picture handed to the device but not yet uploaded (a gallery load, say) is still whole on
// the CPU side: the copy is made from those pixels, sparing the upload, the draw and the
// read-back. None when the pixels are only on the device (or a readable texture's CPU pixels may
// differ from what the device holds).
Texture2D* FromPendingPixels(Texture* source, int width, int height, Options options,
                             std::string* error) {
    auto* texture = dynamic_cast<Texture2D*>(source);
    if (!texture || texture->IsReadable() || texture->DevicePixels().empty())
        return nullptr;
    const std::vector<uint8_t>& pixels = texture->DevicePixels();
    const size_t count = static_cast<size_t>(texture->width()) * texture->height();
    ImageCodec::Image rgba{texture->width(), texture->height(), {}};
    if (texture->channels() == 4 && options.sourceGoes && width == rgba.width &&
        height == rgba.height) {
        rgba.rgba = std::move(texture->RawPixels());
        texture->RawPixels().clear();
    } else if (texture->channels() == 4) {
        rgba.rgba = pixels;
    } else {
        rgba.rgba.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            std::copy_n(&pixels[i * 3], 3, &rgba.rgba[i * 4]);
            rgba.rgba[i * 4 + 3] = 255;
        }
    }
    if (width != rgba.width || height != rgba.height) {
        ImageCodec::Image resized;
        std::string why;
        if (!ImageResize::Resize(rgba, width, height, texture->linear(), &resized, &why)) {
            Fail(error, "resizing the copy failed: " + why);
            return nullptr;
        }
        rgba = std::move(resized);
    }
    auto* copy = NewAsset<Texture2D>(width, height, TextureFormat::RGBA32, options.mipChain, false,
                                     std::move(rgba.rgba));
    copy->SetName(source->name());
    copy->Apply(options.regenerateMipmaps, false);
    return copy;
}

}  // namespace

Texture2D* ToReadable(Texture* source, int width, int height, Options options, std::string* error) {
    if (!source || !source->alive()) {
        Fail(error, "no source texture to copy");
        return nullptr;
    }
    const int largest = LargestSide();
    if (width < 1 || height < 1 || width > largest || height > largest) {
        Fail(error, "a copy of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is out of range 1.." + std::to_string(largest));
        return nullptr;
    }
    std::string why;
    if (Texture2D* copy = FromPendingPixels(source, width, height, options, &why))
        return copy;
    if (!why.empty()) {
        Fail(error, why);
        return nullptr;
    }
    TemporaryRenderTarget temporary(width, height, 0, RenderTextureFormat::ARGB32,
                                    RenderTextureReadWrite::sRGB);
    if (!temporary.get()) {
        Fail(error, "no temporary render target");
        return nullptr;
    }
    Graphics::Blit(source, temporary.get());
    ActiveRenderTargetScope active(temporary.get());
    auto* copy = NewAsset<Texture2D>(width, height, TextureFormat::RGBA32, options.mipChain, false);
    copy->SetName(source->name());
    if (!copy->ReadPixels({0, 0, width, height}, 0, 0, false)) {
        Destroy(copy);
        Fail(error, "reading back " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels failed");
        return nullptr;
    }
    copy->Apply(options.regenerateMipmaps, false);
    return copy;
}

}  // namespace engine::TextureCopy
