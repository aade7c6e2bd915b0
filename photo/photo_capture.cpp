#include "photo/photo_capture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/render/image_codec.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"

namespace game {

using engine::RenderTexture;

namespace {

std::string Size(int64_t w, int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

PhotoPicture Wait(const std::shared_ptr<engine::PixelReadOperation>& read) {
    engine::PixelReadback::Current()->Finish(*read);
    return PhotoCapture::Picture(*read);
}

}  // namespace

int PhotoCapture::MaxTargetSide() {
    int side = engine::ImageCodec::kMaxSide;
    const engine::RenderSystem* system = engine::RenderSystem::Current();
    if (system && system->device())
        side = std::min(side, system->device()->MaxTargetSize());
    return side;
}

PhotoPicture PhotoCapture::Picture(engine::PixelReadOperation& read) {
    if (!read.ok())
        throw std::runtime_error("reading back " + Size(read.width(), read.height()) +
                                 " pixels failed" +
                                 (read.error().empty() ? "" : ": " + read.error()));
    return PhotoPicture{read.width(), read.height(), std::move(read.pixels())};
}

PhotoPicture PhotoCapture::FromCamera(engine::Camera& cam, int width, int height, int superSize) {
    return Wait(StartFromCamera(cam, width, height, superSize));
}

PhotoPicture PhotoCapture::FromScreen(int width, int height) {
    return Wait(StartFromScreen(width, height));
}

std::shared_ptr<engine::PixelReadOperation> PhotoCapture::StartFromCamera(engine::Camera& cam,
                                                                          int width, int height,
                                                                          int superSize) {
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
    struct Restore {
        engine::Camera& cam;
        engine::Ref<RenderTexture> target;
        RenderTexture* active;
        RenderTexture* made;
        ~Restore() {
            cam.targetTexture = target;
            RenderTexture::SetActive(active);
            if (!made)
                return;
            made->Release();
            engine::Destroy(made);
        }
    } restore{cam, previousTarget, previousActive, target};

    cam.targetTexture = target;
    cam.Render();
    RenderTexture::SetActive(target);
    engine::PixelReadback* readback = engine::PixelReadback::Current();
    if (!readback)
        throw std::runtime_error("no engine is running");
    // The read takes the target and lets it go once the driver has drawn it and it is read.
    restore.made = nullptr;
    return readback->ReadAsync(target, {0, 0, static_cast<int>(w), static_cast<int>(h)}, 3, true);
}

std::shared_ptr<engine::PixelReadOperation> PhotoCapture::StartFromScreen(int width, int height) {
    if (width < 1 || height < 1 || width > engine::ImageCodec::kMaxSide ||
        height > engine::ImageCodec::kMaxSide)
        throw std::runtime_error("a screen of " + Size(width, height) + " pixels can't be read");
    engine::PixelReadback* readback = engine::PixelReadback::Current();
    if (!readback)
        throw std::runtime_error("no engine is running");
    return readback->ReadAsync(RenderTexture::active(), {0, 0, width, height}, 3);
}

}  // namespace game
