#include "platform/uidraw/ui_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/uidraw/glyph_atlas.h"

namespace engine {
namespace {

constexpr int kSize = 64;
// The camera clears to this colour and Marked tells drawn pixels by their distance from it, so a
// graphic tested with Marked needs a clearly different colour.
constexpr Color32 kBackground{0, 0, 128, 255};

GlContext* SharedContext(std::string* why) {
    return GlContext::SharedOffscreen(kSize, kSize, why);
}

class UiRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // A machine without an offscreen context skips the tests instead of failing them. The skip
        // leaves SetUp early with device_ still null, which TearDown has to allow for.
        if (!SharedContext(&why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device_ = RenderDevice::Create(&why);
        ASSERT_NE(device_, nullptr) << why;
        render().SetScreenSize(kSize, kSize);
        render().AttachDevice(device_.get());
        // The interface is laid out on the input system's screen and drawn on the render system's.
        // Both are 64 x 64 here, so one unit of a rectangle is one pixel.
        te_.engine().GetService<InputSystem>().events().ScreenSize(kSize, kSize, 0);
        UiRenderer::Install(te_.engine());
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = FromColor32(kBackground);
    }
    // The render system lets go of the device before the device is destroyed. Left to the members'
    // own order, device_ would die before te_, and the engine would shut down holding a dangling
    // pointer.
    void TearDown() override {
        if (device_)
            render().AttachDevice(nullptr);
        device_.reset();
    }

    RenderSystem& render() { return te_.engine().GetService<RenderSystem>(); }

    GameObject* MakeCanvas(int sorting_order = 0) {
        GameObject* go = GameObject::Create("Canvas");
        go->AddComponent<Canvas>()->sortingOrder = sorting_order;
        return go;
    }
    // A rectangle of screen pixels from the lower-left corner.
    template <class G>
    G* Add(GameObject* parent, RectInt r, Vector4 color = {1, 1, 1, 1}) {
        GameObject* go = GameObject::Create("Graphic");
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        // With anchors and pivot at the lower-left corner, anchoredPosition is where the
        // rectangle's own lower-left corner lies and sizeDelta is its full size: {16, 8, 32, 24}
        // covers x 16 to 47 and y 8 to 31.
        rt->anchorMin = rt->anchorMax = rt->pivot = Vector2(0, 0);
        rt->anchoredPosition = Vector2(r.x, r.y);
        rt->sizeDelta = Vector2(r.width, r.height);
        G* g = go->AddComponent<G>();
        g->color = color;
        return g;
    }

    // Draws a frame and reads the screen.
    void Draw() {
        te_.Step();
        ASSERT_TRUE(render().ReadTarget(nullptr, {0, 0, kSize, kSize}, &pixels_));
    }
    Color32 At(int x, int y) const {
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels that are not the background, inside and outside a rectangle.
    std::pair<int, int> Marked(RectInt r) const {
        int inside = 0, outside = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Color32 c = At(x, y);
                if (std::abs(c.r - kBackground.r) + std::abs(c.g - kBackground.g) +
                        std::abs(c.b - kBackground.b) <=
                    6)
                    continue;
                const bool in = x >= r.x && x < r.XMax() && y >= r.y && y < r.YMax();
                ++(in ? inside : outside);
            }
        return {inside, outside};
    }

    TestEngine te_;
    std::unique_ptr<RenderDevice> device_;
    std::vector<uint8_t> pixels_;
};

::testing::AssertionResult Is(Color32 got, Color32 want, int tolerance = 2) {
    // Each channel is held to the tolerance by itself, unlike the sum in Marked; alpha isn't
    // compared.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), wanted ("
           << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

TEST_F(UiRendererTest, AnImageWithoutASpriteDrawsItsRectInItsColour) {
    Add<Image>(MakeCanvas(), {16, 8, 32, 24}, {1, 0, 0, 1});
    Draw();
    // The first and last pixels of the rectangle are 16 and 16 + 32 - 1 = 47 across, 8 and 8 + 24
    // - 1 = 31 up. Their neighbours outside must be background, so an edge off by a single pixel
    // fails.
    EXPECT_TRUE(Is(At(16, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(Is(At(47, 31), {255, 0, 0, 255}));
    EXPECT_TRUE(Is(At(15, 8), kBackground));
    EXPECT_TRUE(Is(At(48, 20), kBackground));
    EXPECT_TRUE(Is(At(30, 32), kBackground));
    EXPECT_EQ(Marked({16, 8, 32, 24}), std::make_pair(32 * 24, 0));
}

TEST_F(UiRendererTest, ASpriteShowsItsPartOfTheTextureTinted) {
    // Left half red, right half white.
    auto* texture = NewAsset<Texture2D>(2, 1, TextureFormat::RGBA32, false);
    texture->SetFilterMode(FilterMode::Point);
    texture->SetPixels32({{255, 0, 0, 255}, {255, 255, 255, 255}});
    texture->Apply();
    GameObject* canvas = MakeCanvas();
    Image* whole = Add<Image>(canvas, {0, 0, 32, 16});
    whole->sprite = Ref(Sprite::Create(Ref<Object>(texture), {0, 0, 0, 0}));
    Image* right = Add<Image>(canvas, {0, 32, 32, 16}, {0, 1, 0, 1});
    right->sprite = Ref(Sprite::Create(Ref<Object>(texture), {1, 0, 1, 1}));
    // A sprite whose texture is gone draws nothing.
    Image* lost = Add<Image>(canvas, {40, 40, 16, 16});
    lost->sprite = Ref(Sprite::Create(Ref<Object>(), {0, 0, 1, 1}));
    Draw();
    EXPECT_TRUE(Is(At(4, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(Is(At(28, 8), {255, 255, 255, 255}));
    EXPECT_TRUE(Is(At(4, 40), {0, 255, 0, 255}));
    EXPECT_TRUE(Is(At(28, 40), {0, 255, 0, 255}));
    EXPECT_TRUE(Is(At(48, 48), kBackground));
}

TEST_F(UiRendererTest, PreserveAspectFitsTheSpriteAboutThePivot) {
    auto* texture = NewAsset<Texture2D>(2, 1, TextureFormat::RGBA32, false);
    texture->SetPixels32({{255, 255, 0, 255}, {255, 255, 0, 255}});
    texture->Apply();
    Image* image = Add<Image>(MakeCanvas(), {0, 0, 64, 64});
    image->sprite = Ref(Sprite::Create(Ref<Object>(texture), {0, 0, 2, 1}));
    // The 2 x 1 sprite keeps the full width of 64 and gets a height of 64 / 2 = 32. The pivot
    // decides where the 32 spare rows go; at 0.5 the strip would fill rows 16 to 47 instead.
    image->preserveAspect = true;
    Draw();
    // 64 x 32 at the bottom: the rectangle's pivot is its lower-left corner.
    EXPECT_EQ(Marked({0, 0, 64, 32}), std::make_pair(64 * 32, 0));
}

TEST_F(UiRendererTest, ATextLabelDrawsGlyphPixelsOnlyInsideItsRect) {
    const RectInt box{8, 20, 48, 24};
    for (TextAnchor anchor :
         {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight}) {
        SCOPED_TRACE(static_cast<int>(anchor));
        GameObject* canvas = MakeCanvas();
        Text* text = Add<Text>(canvas, box);
        text->text = "Rp 8.888 WWWWWW";  // wraps, and the last line doesn't fit
        text->fontSize = 14;
        text->alignment = anchor;
        Draw();
        const auto [inside, outside] = Marked(box);
        EXPECT_GT(inside, 40);
        EXPECT_EQ(outside, 0);
        // Without this, later rounds would count the glyphs of the earlier canvases as well.
        Destroy(canvas);
    }
    ASSERT_NE(te_.engine().GetService<UiRenderer>().glyph_atlas(), nullptr);
}

TEST_F(UiRendererTest, ABestFitLabelDrawsAllOfItsTextInsideItsRect) {
    const RectInt box{4, 24, 56, 16};
    GameObject* canvas = MakeCanvas();
    Text* text = Add<Text>(canvas, box);
    text->text = "Pelikan Bak Datar";  // two lines at 14, one fits
    text->fontSize = 14;
    Draw();
    const int cut = te_.engine().GetService<UiRenderer>().LastFrameStats().glyphs;
    EXPECT_LT(cut, 15);
    text->bestFit = true;
    text->minFontSize = 4;
    Draw();
    EXPECT_EQ(te_.engine().GetService<UiRenderer>().LastFrameStats().glyphs, 15);
    EXPECT_EQ(Marked(box).second, 0);
}

// A label's layout is kept from frame to frame: a new text, a new box or another label in the
// same place is laid out again.
TEST_F(UiRendererTest, ALabelIsLaidOutAgainWhenItsTextOrBoxChanges) {
    auto glyphs = [&] { return te_.engine().GetService<UiRenderer>().LastFrameStats().glyphs; };
    GameObject* canvas = MakeCanvas();
    Text* text = Add<Text>(canvas, {0, 24, 64, 16});
    text->text = "Pelikan";
    text->fontSize = 14;
    text->bestFit = true;
    text->minFontSize = 4;
    Draw();
    EXPECT_EQ(glyphs(), 7);
    text->text = "Bak Datar";
    Draw();
    EXPECT_EQ(glyphs(), 8);
    Draw();
    EXPECT_EQ(glyphs(), 8);
    // Narrower: at 14 the word no longer fits, so it shrinks and still shows whole.
    text->GetComponent<RectTransform>()->sizeDelta = Vector2(24, 16);
    Draw();
    EXPECT_EQ(glyphs(), 8);
    EXPECT_EQ(Marked({0, 24, 24, 16}).second, 0);
    Destroy(text->gameObject());
    Text* other = Add<Text>(canvas, {0, 24, 64, 16});
    other->text = "Truk";
    other->fontSize = 14;
    Draw();
    EXPECT_EQ(glyphs(), 4);
}

TEST_F(UiRendererTest, TextAlignmentMovesTheGlyphs) {
    Text* text = Add<Text>(MakeCanvas(), {0, 0, kSize, kSize});
    text->text = "I";
    text->fontSize = 16;
    text->alignment = TextAnchor::UpperLeft;
    Draw();
    // The block spans x 0 to 15 and y 40 to 63, the upper-left corner of the screen. Pixels inside
    // it and none elsewhere prove the place of the letter, not just that it was drawn.
    EXPECT_GT(Marked({0, 40, 16, 24}).first, 10);
    EXPECT_EQ(Marked({0, 40, 16, 24}).second, 0);
    // The same label is changed after it has been drawn once, so a glyph layout kept from the
    // first frame would fail here.
    text->alignment = TextAnchor::LowerRight;
    Draw();
    EXPECT_GT(Marked({48, 0, 16, 24}).first, 10);
    EXPECT_EQ(Marked({48, 0, 16, 24}).second, 0);
}

TEST_F(UiRendererTest, ARawImageShowsARenderTarget) {
    auto* target = NewAsset<RenderTexture>(16, 16, 0);
    auto* map = GameObject::Create("Map")->AddComponent<Camera>();
    map->clearFlags = CameraClearFlags::SolidColor;
    map->backgroundColor = Color::green();
    map->targetTexture = Ref(target);
    GameObject* canvas = MakeCanvas();
    RawImage* raw = Add<RawImage>(canvas, {32, 32, 32, 32});
    raw->texture = Ref<Object>(target);
    // Without a texture a raw image is a plain rectangle of its colour.
    Add<RawImage>(canvas, {0, 0, 16, 16}, {1, 1, 0, 1});
    // One frame has to do both steps in order: the map camera fills its target with green, then
    // the interface samples it. The 16 x 16 target is stretched over 32 x 32 pixels, up to (63,
    // 63).
    Draw();
    EXPECT_TRUE(Is(At(40, 40), {0, 255, 0, 255}));
    EXPECT_TRUE(Is(At(63, 63), {0, 255, 0, 255}));
    EXPECT_TRUE(Is(At(8, 8), {255, 255, 0, 255}));
    // Still the background, so the map camera has cleared its target and not the screen.
    EXPECT_TRUE(Is(At(20, 40), kBackground));
}

// The interface drawn in the render phase keeps the phase's own layout pass, which runs ahead of
// the drawing (set up before the interface here): a graphic moved by game code between frames
// is drawn where it was moved to, and a graphic added is drawn in its first frame.
TEST_F(UiRendererTest, AGraphicMovedOrAddedBetweenFramesIsDrawnWhereItIs) {
    GameObject* canvas = MakeCanvas();
    Image* image = Add<Image>(canvas, {4, 4, 8, 8}, {1, 0, 0, 1});
    Draw();
    EXPECT_EQ(Marked({4, 4, 8, 8}), std::make_pair(64, 0));
    image->rectTransform()->anchoredPosition = Vector2(30, 20);
    Draw();
    EXPECT_EQ(Marked({30, 20, 8, 8}), std::make_pair(64, 0));
    Add<Image>(canvas, {50, 50, 4, 4}, {0, 1, 0, 1});
    Draw();
    EXPECT_EQ(Marked({30, 20, 8, 8}), std::make_pair(64, 16));
    EXPECT_TRUE(Is(At(51, 51), {0, 255, 0, 255}));
}

TEST_F(UiRendererTest, ALaterCanvasByOrderDrawsOnTop) {
    GameObject* back = MakeCanvas(0);
    GameObject* front = MakeCanvas(5);
    Add<Image>(front, {0, 0, 40, 40}, {0, 1, 0, 1});
    Add<Image>(back, {20, 20, 40, 40}, {1, 0, 0, 1});
    Draw();
    // The images share x and y from 20 to 39, so (30, 30) shows which canvas is on top, while (50,
    // 50) lies in the red one alone and (10, 10) in the green one alone.
    EXPECT_TRUE(Is(At(30, 30), {0, 255, 0, 255}));
    EXPECT_TRUE(Is(At(50, 50), {255, 0, 0, 255}));
    back->GetComponent<Canvas>()->sortingOrder = 10;
    Draw();
    EXPECT_TRUE(Is(At(30, 30), {255, 0, 0, 255}));
    EXPECT_TRUE(Is(At(10, 10), {0, 255, 0, 255}));
}

TEST_F(UiRendererTest, AlphaBlendsAndNothingShowsAtZero) {
    GameObject* canvas = MakeCanvas();
    Add<Image>(canvas, {0, 0, 32, 32}, {1, 1, 1, 0});
    GameObject* faded = MakeCanvas();
    faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Add<Image>(faded, {32, 0, 32, 32}, {1, 0, 0, 1});
    Draw();
    EXPECT_TRUE(Is(At(16, 16), kBackground));
    EXPECT_TRUE(Is(At(48, 16), {128, 0, 64, 255}, 3));
    EXPECT_EQ(te_.engine().GetService<UiRenderer>().LastFrameStats().graphics, 1);
}

TEST_F(UiRendererTest, AnInputScreenOfAnotherSizeIsStretchedOntoTheRenderScreen) {
    te_.engine().GetService<InputSystem>().events().ScreenSize(kSize * 2, kSize * 2, 0);
    Add<Image>(MakeCanvas(), {0, 0, kSize, kSize}, {1, 0, 0, 1});
    Draw();
    // The image covers 64 of 128 input units each way, half the screen, which is 32 of the 64
    // rendered pixels: 32 * 32 = 64 * 64 / 4 = 1024.
    EXPECT_EQ(Marked({0, 0, kSize / 2, kSize / 2}), std::make_pair(kSize * kSize / 4, 0));
}

}  // namespace
}  // namespace engine
