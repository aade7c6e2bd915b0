#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/core/ref.h"
#include "platform/render/rect.h"
#include "platform/render/texture_2d.h"

namespace engine {

class AssetStore;
class FontFace;

// Glyphs of one font rasterised at whole pixel sizes into one texture: white, with the coverage
// in alpha. New glyphs are packed in shelves as they are asked for; when the texture runs out
// of room the glyphs that did not fit are left out for that frame and the atlas starts over at
// the next BeginFrame.
class GlyphAtlas {
  public:
    static constexpr int kSize = 1024;
    // Larger text is drawn from glyphs of this size, scaled up.
    static constexpr int kMaxPixelSize = 160;

    struct Glyph {
        int width = 0;
        int height = 0;
        // The top-left pixel from the pen on the baseline, x right and y up.
        int left = 0;
        int top = 0;
        // Its place in the texture; empty for a blank glyph.
        Rect uv;
    };

    // The texture is made in `store` and destroyed with the atlas.
    GlyphAtlas(const FontFace& face, AssetStore& store);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A glyph at a size in pixels per em (1..kMaxPixelSize); none when there is no room left.
    const Glyph* Find(char32_t c, int pixels_per_em);
    // Starts over when the last frame ran out of room.
    void BeginFrame();
    // Hands the glyphs added since the last call to the device.
    void EndFrame();

    Texture2D* texture() const { return texture_.get(); }
    size_t GlyphCount() const { return glyphs_.size(); }
    // Times the atlas started over.
    int restarts() const { return restarts_; }

  private:
    void Reset();

    const FontFace& face_;
    Ref<Texture2D> texture_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    int shelf_x_ = 0;
    int shelf_y_ = 0;
    int shelf_height_ = 0;
    bool full_ = false;
    bool dirty_ = false;
    bool warned_ = false;
    int restarts_ = 0;
};

}  // namespace engine
