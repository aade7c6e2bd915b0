#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/overlay_draw_list.h"
#include "platform/ui/ui_system.h"
#include "platform/uidraw/text_layout.h"

namespace engine {

class Engine;
class GlyphAtlas;
class RenderSystem;

// Draws the user interface: each frame, in the render system's overlay phase, it turns the
// canvases' graphics (UiSystem::BuildDrawList, back to front) into screen triangles.
//
// - Image: its sprite's part of the sprite's texture (a 2D texture or a render target), tinted
//   by the colour; preserveAspect fits the sprite's shape inside the rectangle about its pivot.
//   A sprite whose rect is empty shows its whole texture. Without a sprite (none, or destroyed)
//   it is a plain rectangle of its colour: panels and buttons. A sprite whose texture is none
//   or not a texture draws nothing.
// - RawImage: its texture's uvRect, tinted; without a texture a plain rectangle of its colour.
// - Text: rasterised from the built-in font (DejaVu Sans, which stands for every font asset,
//   "Arial.ttf" included) at fontSize times the canvas's scale in pixels, laid out by
//   TextLayout and clipped to its rectangle when that is not turned.
//
// Overlay canvases are laid out in the input's screen; when the render screen has another size
// they are stretched onto it. Camera and world canvases are projected through their camera and
// drawn over the 3D scene, without depth. Fully transparent graphics are skipped.
class UiRenderer {
  public:
    struct Stats {
        int graphics = 0;  // graphics that drew something
        int glyphs = 0;
    };

    explicit UiRenderer(Engine& engine);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // The engine's (made on first use): from then on its user interface is drawn.
    static UiRenderer& Install(Engine& engine);

    // The frame's user interface into the list (run by the overlay phase).
    void Fill(OverlayDrawList& list);

    const Stats& LastFrameStats() const { return stats_; }
    // None until the first text is drawn.
    GlyphAtlas* glyph_atlas() const { return atlas_.get(); }

  private:
    struct Quad;
    void DrawImage(const UiDrawItem& item, const Quad& quad, OverlayDrawList& list);
    void DrawRawImage(const UiDrawItem& item, const Quad& quad, OverlayDrawList& list);
    void DrawText(const UiDrawItem& item, const Quad& quad, OverlayDrawList& list);
    // The label's layout in a box of `size`, laid out again only when what it depends on
    // changed: a label that shrinks to fit tries several sizes.
    const TextLayout& LayoutOf(const Text& text, Vector2 size);

    UiSystem& ui_;
    RenderSystem& render_;
    std::shared_ptr<UiRenderer*> self_;
    std::unique_ptr<GlyphAtlas> atlas_;
    Stats stats_;
    struct CachedLayout {
        uint64_t id = 0;
        std::string text;
        Vector2 size{0, 0};
        int font_size = 0;
        int min_font_size = 0;
        bool best_fit = false;
        TextAnchor alignment{};
        bool used = false;
        TextLayout layout;
    };
    std::unordered_map<const Text*, CachedLayout> layouts_;
};

}  // namespace engine
