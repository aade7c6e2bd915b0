#include "photo/photo_capture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/render/image_codec.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/scene/transform.h"

namespace game {

using engine::RenderTexture;

namespace {

// 64-bit, so a refused size too big for an int still prints correctly.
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

void PhotoCapture::CheckSize(int width, int height, int superSize) {
    const int64_t w = int64_t{width} * superSize, h = int64_t{height} * superSize;
    const int limit = MaxTargetSide();
    if (width < 1 || height < 1 || w > limit || h > limit)
        throw std::runtime_error("a photo of " + Size(w, h) +
                                 " pixels exceeds the largest render target (" +
                                 std::to_string(limit) + " a side)");
}

std::shared_ptr<engine::PixelReadOperation> PhotoCapture::StartFromCamera(engine::Camera& cam,
                                                                          int width, int height,
                                                                          int superSize) {
    CheckSize(width, height, superSize);
    const int64_t w = int64_t{width} * superSize, h = int64_t{height} * superSize;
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

// ---- tiles ----

TiledCapture::TiledCapture(engine::Camera& cam, int width, int height, int superSize) : cam_(&cam) {
    superSize = std::max(1, superSize);
    PhotoCapture::CheckSize(width, height, superSize);
    if (!engine::PixelReadback::Current())
        throw std::runtime_error("no engine is running");
    width_ = width * superSize;
    height_ = height * superSize;
    columns_ = superSize;
    rows_ = std::min(superSize * 2, height_);
    const engine::Transform* t = cam.transform();
    position_ = t->position();
    rotation_ = t->rotation();
    // The whole view, as a target of the photo's size gives it.
    auto* whole = engine::NewAsset<RenderTexture>(width_, height_, 24);
    const engine::Ref<RenderTexture> previous = cam.targetTexture;
    cam.targetTexture = whole;
    projection_ = cam.ProjectionMatrix();
    view_ = cam.PixelRect();
    cam.targetTexture = previous;
    engine::Destroy(whole);
    reads_.reserve(static_cast<size_t>(tiles()));
}

engine::RectInt TiledCapture::TileRect(int index) const {
    const int column = index % columns_, row = index / columns_;
    const int x = column * (width_ / columns_);
    const int y0 = static_cast<int>(int64_t{row} * height_ / rows_);
    const int y1 = static_cast<int>(int64_t{row + 1} * height_ / rows_);
    return {x, y0, width_ / columns_, y1 - y0};
}

void TiledCapture::DrawNext(bool all) {
    do {
        DrawTile(next_++);
    } while (all && !drawn());
}

void TiledCapture::DrawTile(int index) {
    engine::Camera* cam = cam_.get();
    engine::PixelReadback* readback = engine::PixelReadback::Current();
    if (!cam || !readback)
        throw std::runtime_error(cam ? "no engine is running"
                                     : "the photo camera went away before the photo was drawn");
    const engine::RectInt tile = TileRect(index);
    auto* target = engine::NewAsset<RenderTexture>(tile.width, tile.height, 24,
                                                   engine::RenderTextureFormat::ARGB32);
    engine::Transform* t = cam->transform();
    struct Restore {
        engine::Camera& cam;
        engine::Transform& t;
        engine::Ref<RenderTexture> target = cam.targetTexture;
        engine::Rect rect = cam.rect;
        bool custom = cam.HasCustomProjection();
        engine::Matrix4 projection = cam.ProjectionMatrix();
        engine::Vector3 position = t.LocalPosition();
        engine::Quaternion rotation = t.LocalRotation();
        bool moved = false;
        ~Restore() {
            cam.targetTexture = target;
            cam.rect = rect;
            if (custom)
                cam.SetProjectionMatrix(projection);
            else
                cam.ResetProjectionMatrix();
            if (moved) {
                t.SetLocalPosition(position);
                t.SetLocalRotation(rotation);
            }
        }
    } restore{*cam, *t};
    // Only a camera moved since the capture began is put where it was then.
    if (t->position() != position_ || t->rotation() != rotation_) {
        restore.moved = true;
        t->SetPositionAndRotation(position_, rotation_);
    }
    // The part of the camera's rectangle in the photo that lies in the tile, drawn where it is in
    // the tile through that part of the view; a tile outside the rectangle is left as a new
    // target is, as the whole photo's target would be there.
    const engine::RectInt part = view_.Intersect(tile);
    if (!part.empty()) {
        auto within = [](engine::RectInt r, engine::RectInt of) {
            const float w = static_cast<float>(of.width), h = static_cast<float>(of.height);
            return engine::Rect{(r.x - of.x) / w, (r.y - of.y) / h, r.width / w, r.height / h};
        };
        cam->SetProjectionMatrix(
            engine::Camera::OffCentreProjection(projection_, within(part, view_)));
        cam->rect = within(part, tile);
        cam->targetTexture = target;
        cam->Render();
    }
    // The read takes the target and lets it go once the driver has drawn it and it is read.
    reads_.push_back(readback->ReadAsync(target, {0, 0, tile.width, tile.height}, 3, true));
}

void TiledCapture::Gather() {
    for (; gathered_rows_ < rows_; ++gathered_rows_) {
        const size_t first = size_t(gathered_rows_) * columns_;
        if (reads_.size() < first + columns_)
            return;
        for (size_t c = 0; c < size_t(columns_); ++c) {
            const engine::PixelReadOperation& read = *reads_[first + c];
            if (!read.IsDone())
                return;
            if (!read.ok())
                throw std::runtime_error("reading back " + Size(width_, height_) +
                                         " pixels failed" +
                                         (read.error().empty() ? "" : ": " + read.error()));
        }
        // The picture's rows run bottom up through the bands; each row takes one tile's row
        // from each column. Reserved once, it is written as the bands come in.
        if (picture_.rgb.capacity() == 0)
            picture_.rgb.reserve(size_t(width_) * height_ * 3);
        const engine::RectInt tile = TileRect(static_cast<int>(first));
        const size_t tile_row = size_t(tile.width) * 3;
        for (size_t y = 0; y < size_t(tile.height); ++y)
            for (size_t c = 0; c < size_t(columns_); ++c) {
                const uint8_t* row = reads_[first + c]->pixels().data() + y * tile_row;
                picture_.rgb.insert(picture_.rgb.end(), row, row + tile_row);
            }
        for (size_t c = 0; c < size_t(columns_); ++c)
            std::vector<uint8_t>().swap(reads_[first + c]->pixels());
    }
}

PhotoPicture TiledCapture::Picture() {
    Gather();
    if (gathered_rows_ < rows_)
        throw std::runtime_error("the photo was not drawn whole");
    picture_.width = width_;
    picture_.height = height_;
    return std::move(picture_);
}

}  // namespace game
