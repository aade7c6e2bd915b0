/*
 * Renders a camera into a temporary target, or takes the target already active, and copies the
 * pixels into a PhotoPicture. FromCamera checks the size first, then swaps the targets, and both
 * ways end in ReadActive, which reads whatever target is active, so the order of render, activate
 * and read matters. Failures leave as exceptions.
 */
#include "photo/photo_capture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/render/image_codec.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture_2d.h"

namespace game {

using engine::RenderTexture;
using engine::Texture2D;

namespace {

// 64-bit, so a refused size too big for an int still prints correctly.
std::string Size(int64_t w, int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// Reads the active target's rectangle (0, 0, w, h) as RGB.
PhotoPicture ReadActive(int w, int h) {
    Texture2D texture(w, h, engine::TextureFormat::RGB24, false);
    if (!texture.ReadPixels({0, 0, w, h}, 0, 0, false))
        throw std::runtime_error("reading back " + Size(w, h) + " pixels failed");
    texture.Apply(false);
    return PhotoPicture{w, h, std::move(texture.raw_pixels())};
}

}  // namespace

// The smaller of the codec's and the device's limits; without a device the codec's stands alone.
int PhotoCapture::MaxTargetSide() {
    int side = engine::ImageCodec::kMaxSide;
    const engine::RenderSystem* system = engine::RenderSystem::Current();
    if (system && system->device())
        side = std::min(side, system->device()->max_target_size());
    return side;
}

PhotoPicture PhotoCapture::FromCamera(engine::Camera& cam, int width, int height, int superSize) {
    // Widened before multiplying: 3000000 by 1000 is past 32 bits.
    const int64_t w = int64_t{width} * superSize, h = int64_t{height} * superSize;
    const int limit = MaxTargetSide();
    if (width < 1 || height < 1 || w > limit || h > limit)
        throw std::runtime_error("a photo of " + Size(w, h) +
                                 " pixels exceeds the largest render target (" +
                                 std::to_string(limit) + " a side)");

    auto* target = engine::NewAsset<RenderTexture>(static_cast<int>(w), static_cast<int>(h), 24,
                                                   engine::RenderTextureFormat::ARGB32);
    RenderTexture* previousActive = RenderTexture::active();
    const engine::Ref<RenderTexture> previousTarget = cam.targetTexture;
    // The destructor runs after ReadActive has copied the pixels, or while an exception unwinds.
    // Both references to the new target are replaced before it is released and destroyed.
    struct Restore {
        engine::Camera& cam;
        engine::Ref<RenderTexture> target;
        RenderTexture* active;
        RenderTexture* made;
        ~Restore() {
            cam.targetTexture = target;
            RenderTexture::set_active(active);
            made->Release();
            engine::Destroy(made);
        }
    } restore{cam, previousTarget, previousActive, target};

    cam.targetTexture = target;
    cam.Render();
    RenderTexture::set_active(target);
    return ReadActive(static_cast<int>(w), static_cast<int>(h));
}

PhotoPicture PhotoCapture::FromScreen(int width, int height) {
    if (width < 1 || height < 1 || width > engine::ImageCodec::kMaxSide ||
        height > engine::ImageCodec::kMaxSide)
        throw std::runtime_error("a screen of " + Size(width, height) + " pixels can't be read");
    // Reads the target that is active at the call; nothing is rendered or restored.
    return ReadActive(width, height);
}

}  // namespace game
