#include "platform/uidraw/ui_renderer.h"

#include <cmath>
#include <utility>

#include "platform/render/render_system.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen_camera.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/uidraw/font_face.h"
#include "platform/uidraw/glyph_atlas.h"
#include "platform/uidraw/text_layout.h"

namespace engine {

// A graphic's rectangle on the screen: corners 0 bottom-left, 1 top-left, 2 top-right,
// 3 bottom-right in render pixels, and the rectangle in the graphic's own units.
struct UiRenderer::Quad {
    Vector2 corners[4];
    UiRect rect;

    // The point at fractions (u, v) of the rectangle.
    Vector2 At(float u, float v) const {
        return corners[0] + (corners[3] - corners[0]) * u + (corners[1] - corners[0]) * v;
    }
    // Screen pixels per unit along the rectangle's x and y.
    Vector2 PerUnitX() const { return (corners[3] - corners[0]) / rect.width; }
    Vector2 PerUnitY() const { return (corners[1] - corners[0]) / rect.height; }
    // The part between fractions (u0, v0) and (u1, v1) with a texture part, into the list.
    void Add(OverlayDrawList& list, Rect part, Rect uv, Color color, Texture* texture) const {
        const Vector2 c[4] = {At(part.x, part.y), At(part.XMax(), part.y),
                              At(part.XMax(), part.YMax()), At(part.x, part.YMax())};
        const Vector2 t[4] = {
            {uv.x, uv.y}, {uv.XMax(), uv.y}, {uv.XMax(), uv.YMax()}, {uv.x, uv.YMax()}};
        list.AddQuad(c, t, color, texture);
    }
};

namespace {

constexpr Rect kWhole{0, 0, 1, 1};

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

Color ColorOf(const UiDrawItem& item) {
    return Color(item.color.x, item.color.y, item.color.z, item.color.w);
}

}  // namespace

UiRenderer::UiRenderer(Engine& engine)
    : ui_(engine.GetService<UiSystem>()),
      render_(engine.GetService<RenderSystem>()),
      self_(std::make_shared<UiRenderer*>(this)) {
    // The destructor doesn't take the callback out of the phase, hence the weak pointer: once the
    // renderer is gone, lock() gives null and nothing is drawn.
    render_.overlay_phase.push_back(
        [weak = std::weak_ptr<UiRenderer*>(self_)](OverlayDrawList& list) {
            if (auto self = weak.lock())
                (*self)->Fill(list);
        });
}

UiRenderer::~UiRenderer() {
    // Members are destroyed in reverse order of declaration, which would leave self_ alive while
    // atlas_ goes. Resetting it here disables the callback before that.
    self_.reset();
}

UiRenderer& UiRenderer::Install(Engine& engine) {
    return engine.GetService<UiRenderer>();
}

void UiRenderer::Fill(OverlayDrawList& list) {
    stats_ = Stats{};
    if (atlas_)
        atlas_->BeginFrame();
    const Vector2 ui_screen = ui_.ScreenSize();
    const Vector2 scale = ui_screen.x > 0 && ui_screen.y > 0
                              ? Vector2(static_cast<float>(render_.ScreenWidth()) / ui_screen.x,
                                        static_cast<float>(render_.ScreenHeight()) / ui_screen.y)
                              : Vector2(1, 1);
    for (const UiDrawItem& item : ui_.BuildDrawList(/*reuse_frame_layout=*/true)) {
        if (!(item.color.w > 0) || !item.graphic)
            continue;
        RectTransform* rect = item.graphic->rectTransform();
        if (!rect)
            continue;
        Quad quad;
        quad.rect = rect->LaidOutRect();
        if (!(quad.rect.width > 0) || !(quad.rect.height > 0))
            continue;
        bool placed = true;
        for (int i = 0; i < 4; ++i) {
            const Vector3 c = item.corners[static_cast<size_t>(i)];
            if (item.overlay || !item.camera) {
                quad.corners[i] = Vector2(c.x, c.y) * scale;
            } else {
                const Vector3 p = item.camera->WorldToScreenPoint(c);
                placed = placed && p.z > 0;
                quad.corners[i] = Vector2(p.x, p.y);
            }
            placed = placed && Finite(quad.corners[i]);
        }
        if (!placed)
            continue;
        const int before = static_cast<int>(list.indices().size());
        if (dynamic_cast<const Text*>(item.graphic))
            DrawText(item, quad, list);
        else if (dynamic_cast<const Image*>(item.graphic))
            DrawImage(item, quad, list);
        else if (dynamic_cast<const RawImage*>(item.graphic))
            DrawRawImage(item, quad, list);
        if (static_cast<int>(list.indices().size()) != before)
            ++stats_.graphics;
    }
    if (atlas_)
        atlas_->EndFrame();
    // Labels not drawn this frame (gone, hidden) give their layouts up.
    for (auto it = layouts_.begin(); it != layouts_.end();)
        it = std::exchange(it->second.used, false) ? std::next(it) : layouts_.erase(it);
}

const TextLayout& UiRenderer::LayoutOf(const Text& text, Vector2 size) {
    CachedLayout& c = layouts_[&text];
    c.used = true;
    if (c.id != text.InstanceId() || c.text != text.text || c.size != size ||
        c.font_size != text.fontSize || c.min_font_size != text.minFontSize ||
        c.best_fit != text.bestFit || c.alignment != text.alignment) {
        c.id = text.InstanceId();
        c.text = text.text;
        c.size = size;
        c.font_size = text.fontSize;
        c.min_font_size = text.minFontSize;
        c.best_fit = text.bestFit;
        c.alignment = text.alignment;
        c.layout = TextLayout::For(*FontFace::Builtin(), text, size);
    }
    return c.layout;
}

void UiRenderer::DrawImage(const UiDrawItem& item, const Quad& quad, OverlayDrawList& list) {
    const auto& image = static_cast<const Image&>(*item.graphic);
    const Sprite* sprite = image.sprite.get();
    if (!sprite) {
        quad.Add(list, kWhole, kWhole, ColorOf(item), nullptr);
        return;
    }
    auto* texture = dynamic_cast<Texture*>(sprite->texture.get());
    if (!texture || texture->width() <= 0 || texture->height() <= 0)
        return;
    UiRect part = sprite->rect;
    if (!(part.width > 0) || !(part.height > 0))
        part = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    // A 64 x 64 part at (64, 0) of a 256 x 128 texture gives uv (0.25, 0, 0.25, 0.5).
    const Rect uv{part.x / texture->width(), part.y / texture->height(),
                  part.width / texture->width(), part.height / texture->height()};
    Rect where = kWhole;
    if (image.preserveAspect) {
        // The sprite's shape inside the rectangle, the rectangle's pivot kept in place.
        const float sprite_aspect = part.width / part.height;
        const float rect_aspect = quad.rect.width / quad.rect.height;
        const Vector2 pivot = image.rectTransform()->pivot;
        // The sprite that is relatively wider keeps the full width and loses height: 2:1 in a
        // square gets height 0.5, and a pivot of 0.5 puts it at y = 0.25.
        if (sprite_aspect > rect_aspect) {
            where.height = rect_aspect / sprite_aspect;
            where.y = pivot.y * (1 - where.height);
        } else {
            where.width = sprite_aspect / rect_aspect;
            where.x = pivot.x * (1 - where.width);
        }
    }
    quad.Add(list, where, uv, ColorOf(item), texture);
}

void UiRenderer::DrawRawImage(const UiDrawItem& item, const Quad& quad, OverlayDrawList& list) {
    const auto& raw = static_cast<const RawImage&>(*item.graphic);
    const Object* shown = raw.texture.get();
    if (!shown) {
        quad.Add(list, kWhole, kWhole, ColorOf(item), nullptr);
        return;
    }
    // An object that is not a Texture draws nothing, unlike a missing one, which gives the plain
    // rectangle above.
    auto* texture = dynamic_cast<Texture*>(raw.texture.get());
    if (!texture)
        return;
    const UiRect& r = raw.uvRect;
    quad.Add(list, kWhole, Rect{r.x, r.y, r.width, r.height}, ColorOf(item), texture);
}

void UiRenderer::DrawText(const UiDrawItem& item, const Quad& quad, OverlayDrawList& list) {
    const auto& text = static_cast<const Text&>(*item.graphic);
    const FontFace* face = FontFace::Builtin();
    if (!face || text.text.empty() || text.fontSize <= 0)
        return;
    const TextLayout& layout = LayoutOf(text, {quad.rect.width, quad.rect.height});
    if (layout.glyphs.empty())
        return;
    const float font_size = layout.font_size;
    if (!atlas_)
        atlas_ = std::make_unique<GlyphAtlas>(*face, render_.assets());

    const Vector2 ex = quad.PerUnitX(), ey = quad.PerUnitY();
    const float pixels_per_unit = glm::length(ey);
    const int pixels_per_em = std::clamp(static_cast<int>(std::lround(font_size * pixels_per_unit)),
                                         1, GlyphAtlas::kMaxPixelSize);
    // Units per atlas pixel.
    const float unit = font_size / static_cast<float>(pixels_per_em);
    const bool upright = std::abs(ex.y) < 1e-4f * std::abs(ex.x) &&
                         std::abs(ey.x) < 1e-4f * std::abs(ey.y) && ex.x > 0 && ey.y > 0;
    // Upright text drawn at its own size sits on whole pixels, one texel to a pixel.
    const bool pixel_exact =
        upright && std::abs(ex.x * unit - 1) < 0.01f && std::abs(ey.y * unit - 1) < 0.01f;
    if (upright) {
        const int x0 = static_cast<int>(std::floor(quad.corners[0].x));
        const int y0 = static_cast<int>(std::floor(quad.corners[0].y));
        const int x1 = static_cast<int>(std::ceil(quad.corners[2].x));
        const int y1 = static_cast<int>(std::ceil(quad.corners[2].y));
        list.PushClip({x0, y0, x1 - x0, y1 - y0});
    }
    const Color color = ColorOf(item);
    Texture* texture = atlas_->texture();
    for (const TextLayout::Glyph& g : layout.glyphs) {
        const GlyphAtlas::Glyph* glyph = atlas_->Find(g.codepoint, pixels_per_em);
        if (!glyph || glyph->width <= 0 || !texture)
            continue;
        const Rect& uv = glyph->uv;
        const Vector2 t[4] = {
            {uv.x, uv.y}, {uv.XMax(), uv.y}, {uv.XMax(), uv.YMax()}, {uv.x, uv.YMax()}};
        const auto left = static_cast<float>(glyph->left);
        const auto right = static_cast<float>(glyph->left + glyph->width);
        const auto bottom = static_cast<float>(glyph->top - glyph->height);
        const auto top = static_cast<float>(glyph->top);
        Vector2 c[4];
        if (pixel_exact) {
            const Vector2 pen = quad.corners[0] + ex * g.pen.x + ey * g.pen.y;
            const Vector2 at(std::round(pen.x), std::round(pen.y));
            c[0] = at + Vector2(left, bottom);
            c[1] = at + Vector2(right, bottom);
            c[2] = at + Vector2(right, top);
            c[3] = at + Vector2(left, top);
        } else {
            auto place = [&](float x, float y) {
                return quad.corners[0] + ex * (g.pen.x + x * unit) + ey * (g.pen.y + y * unit);
            };
            c[0] = place(left, bottom);
            c[1] = place(right, bottom);
            c[2] = place(right, top);
            c[3] = place(left, top);
        }
        list.AddQuad(c, t, color, texture);
        ++stats_.glyphs;
    }
    if (upright)
        list.PopClip();
}

}  // namespace engine
