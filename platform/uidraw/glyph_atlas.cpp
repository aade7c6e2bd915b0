#include "platform/uidraw/glyph_atlas.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/render_asset.h"
#include "platform/uidraw/font_face.h"

namespace engine {

namespace {
// Between glyphs, so bilinear sampling never reaches a neighbour.
constexpr int kPadding = 1;
}  // namespace

GlyphAtlas::GlyphAtlas(const FontFace& face, AssetStore& store) : face_(face) {
    auto texture = std::make_unique<Texture2D>(kSize, kSize, TextureFormat::RGBA32, false, true);
    texture->SetName("UI glyphs");
    texture->SetFilterMode(FilterMode::Bilinear);
    texture->SetWrapMode(TextureWrapMode::Clamp);
    texture_ = Ref<Texture2D>(store.Adopt(std::move(texture)));
    Reset();
}

GlyphAtlas::~GlyphAtlas() {
    if (Texture2D* t = texture_.get())
        t->Destroy();
}

void GlyphAtlas::Reset() {
    glyphs_.clear();
    shelf_x_ = shelf_y_ = shelf_height_ = 0;
    full_ = false;
    dirty_ = true;
    if (Texture2D* t = texture_.get()) {
        // Transparent white, so the edges of a glyph blend towards its own colour.
        std::vector<uint8_t>& pixels = t->RawPixels();
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
            pixels[i + 3] = 0;
        }
    }
}

const GlyphAtlas::Glyph* GlyphAtlas::Find(char32_t c, int pixels_per_em) {
    pixels_per_em = std::clamp(pixels_per_em, 1, kMaxPixelSize);
    const uint64_t key = (static_cast<uint64_t>(c) << 16) | static_cast<uint64_t>(pixels_per_em);
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return &it->second;
    Texture2D* texture = texture_.get();
    if (!texture || full_)
        return nullptr;

    FontFace::Bitmap bitmap;
    face_.Rasterize(c, static_cast<float>(pixels_per_em), &bitmap);
    Glyph glyph;
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.left = bitmap.left;
    glyph.top = bitmap.top;
    if (bitmap.width > 0 && bitmap.height > 0) {
        if (shelf_x_ + bitmap.width + kPadding > kSize) {
            shelf_y_ += shelf_height_ + kPadding;
            shelf_x_ = 0;
            shelf_height_ = 0;
        }
        if (bitmap.width + kPadding > kSize || shelf_y_ + bitmap.height + kPadding > kSize) {
            full_ = true;
            if (!warned_) {
                warned_ = true;
                Log::Warning("[UI] The glyph texture ran full; it starts over next frame");
            }
            return nullptr;
        }
        // Bitmap rows run from the top, texture rows from the bottom.
        std::vector<uint8_t>& pixels = texture->RawPixels();
        const int x0 = shelf_x_ + kPadding, y0 = shelf_y_ + kPadding;
        for (int r = 0; r < bitmap.height; ++r) {
            const int y = y0 + bitmap.height - 1 - r;
            for (int x = 0; x < bitmap.width; ++x)
                pixels[(static_cast<size_t>(y) * kSize + x0 + x) * 4 + 3] =
                    bitmap.coverage[static_cast<size_t>(r) * bitmap.width + x];
        }
        constexpr float inv = 1.0f / kSize;
        glyph.uv = {x0 * inv, y0 * inv, bitmap.width * inv, bitmap.height * inv};
        shelf_x_ += bitmap.width + kPadding;
        shelf_height_ = std::max(shelf_height_, bitmap.height);
        dirty_ = true;
    }
    return &glyphs_.emplace(key, glyph).first->second;
}

void GlyphAtlas::BeginFrame() {
    if (!full_)
        return;
    ++restarts_;
    Reset();
}

void GlyphAtlas::EndFrame() {
    if (!dirty_)
        return;
    dirty_ = false;
    if (Texture2D* t = texture_.get())
        t->Apply(false);
}

}  // namespace engine
