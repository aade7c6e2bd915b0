/*
 * Copies a texture by drawing it into a temporary render target and reading that back into a new
 * Texture2D. The arguments are checked first, so a refused request creates nothing. Then the order
 * matters: Blit fills the target, the scope makes it active because ReadPixels reads the active
 * target, and Apply uploads the result.
 */
#include "platform/render/texture_copy.h"

#include <algorithm>

#include "platform/render/graphics.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target_scope.h"

namespace engine::TextureCopy {

namespace {

// Without a current system or device, the codec's limit stands alone.
int LargestSide() {
    int side = ImageCodec::kMaxSide;
    const RenderSystem* system = RenderSystem::Current();
    if (system && system->device())
        side = std::min(side, system->device()->max_target_size());
    return side;
}

bool Fail(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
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
    TemporaryRenderTarget temporary(width, height, 0, RenderTextureFormat::ARGB32,
                                    RenderTextureReadWrite::sRGB);
    if (!temporary.get()) {
        Fail(error, "no temporary render target");
        return nullptr;
    }
    Graphics::Blit(source, temporary.get());
    // Declared after the temporary and so destroyed before it: the earlier target is active again
    // by the time the temporary is given back.
    ActiveRenderTargetScope active(temporary.get());
    auto* copy = NewAsset<Texture2D>(width, height, TextureFormat::RGBA32, options.mipChain, false);
    copy->set_name(source->name());
    if (!copy->ReadPixels({0, 0, width, height}, 0, 0, false)) {
        // No caller has seen the copy yet, so it must be destroyed here or nobody would.
        Destroy(copy);
        Fail(error, "reading back " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels failed");
        return nullptr;
    }
    copy->Apply(options.regenerateMipmaps, false);
    return copy;
}

}  // namespace engine::TextureCopy
