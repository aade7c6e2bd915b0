#include "tools/town_builder/loading_screen_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/render/image_codec.h"

namespace game {

namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kBadge{0.08f, 0.2f, 0.38f, 1};
constexpr Rgba kRim{0.95f, 0.62f, 0.16f, 1};
constexpr Rgba kCab{0.95f, 0.62f, 0.16f, 1};
constexpr Rgba kBox{0.96f, 0.96f, 0.94f, 1};
constexpr Rgba kGlass{0.55f, 0.78f, 0.92f, 1};
constexpr Rgba kTyre{0.1f, 0.1f, 0.12f, 1};
constexpr Rgba kHub{0.75f, 0.76f, 0.78f, 1};
constexpr Rgba kRoad{0.3f, 0.32f, 0.36f, 1};

// A shape of the picture: whether a point (pixels, y up) lies in it, and its colour.
struct Shape {
    std::function<bool(float, float)> inside;
    Rgba color;
};

Shape Box(float x0, float y0, float x1, float y1, Rgba c, float radius = 0) {
    return {[=](float x, float y) {
                const float cx = std::clamp(x, x0 + radius, x1 - radius);
                const float cy = std::clamp(y, y0 + radius, y1 - radius);
                const float dx = x - cx, dy = y - cy;
                return x >= x0 && x <= x1 && y >= y0 && y <= y1 &&
                       dx * dx + dy * dy <= radius * radius;
            },
            c};
}

Shape Disc(float cx, float cy, float radius, Rgba c) {
    return {[=](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                return dx * dx + dy * dy <= radius * radius;
            },
            c};
}

// A truck with a box body on a road, inside a rounded badge with an orange rim; drawn last on
// top.
std::vector<Shape> LogoShapes() {
    std::vector<Shape> s;
    s.push_back(Box(8, 8, 504, 248, kRim, 48));
    s.push_back(Box(18, 18, 494, 238, kBadge, 40));
    s.push_back(Box(40, 52, 472, 64, kRoad, 6));
    for (float x = 70; x < 460; x += 70)
        s.push_back(Box(x, 56, x + 34, 60, kRim));
    s.push_back(Box(84, 92, 330, 206, kBox, 10));     // cargo box
    s.push_back(Box(98, 178, 316, 192, kRim, 4));     // stripe
    s.push_back(Box(330, 92, 348, 110, kTyre));       // coupling
    s.push_back(Box(344, 92, 440, 168, kCab, 16));    // cab
    s.push_back(Box(344, 92, 404, 190, kCab, 16));    // cab roof
    s.push_back(Box(364, 138, 426, 160, kGlass, 6));  // window
    s.push_back(Box(432, 98, 446, 116, kBox, 3));     // headlight
    for (float x : {132.0f, 196.0f, 394.0f}) {
        s.push_back(Disc(x, 88, 24, kTyre));
        s.push_back(Disc(x, 88, 10, kHub));
    }
    return s;
}

Json LogoSprite() {
    return Json{
        {"type", "Sprite"},
        {"fields",
         {{"rect", {0, 0, kLogoWidth, kLogoHeight}}, {"texture", {{"asset", kLogoTexturePath}}}}}};
}

Json Rect(Json fields) {
    return Json{{"type", "RectTransform"}, {"fields", std::move(fields)}};
}

Json ImageOf(Json fields) {
    return Json{{"type", "Image"}, {"fields", std::move(fields)}};
}

Json Label(const std::string& text, int size, Json color) {
    return Json{{"type", "Text"},
                {"fields",
                 {{"text", text},
                  {"fontSize", size},
                  {"bestFit", true},
                  {"minFontSize", size / 2},
                  {"alignment", "MiddleCenter"},
                  {"color", std::move(color)},
                  {"raycastTarget", false}}}};
}

Json Overlay() {
    Json bar = {{"name", "ProgressBar"},
                {"id", "bar"},
                {"components",
                 {Rect({{"anchoredPosition", {0, -300}}, {"sizeDelta", {900, 28}}}),
                  ImageOf({{"color", {0.18, 0.2, 0.25, 1}}, {"raycastTarget", false}}),
                  {{"type", "Slider"},
                   {"fields",
                    {{"fillRect", {{"ref", "fill"}}},
                     {"interactable", false},
                     {"minValue", 0},
                     {"maxValue", 1}}}}}},
                {"children",
                 {{{"name", "Fill"},
                   {"id", "fill"},
                   {"components",
                    {Rect({{"anchorMin", {0, 0}}, {"anchorMax", {0, 1}}, {"sizeDelta", {0, 0}}}),
                     ImageOf({{"color", {0.95, 0.62, 0.16, 1}}, {"raycastTarget", false}})}}}}}};
    return {{"name", "LoadingScreen"},
            {"components",
             {{{"type", "Canvas"},
               {"fields", {{"renderMode", "ScreenSpaceOverlay"}, {"sortingOrder", 32000}}}},
              {{"type", "HudScaler"}, {"fields", {{"referenceHeight", 1080}, {"minWidth", 1280}}}},
              {{"type", "CanvasGroup"}},
              {{"type", "LoadingScreen"},
               {"fields",
                {{"canvasGroup", {{"ref", "root"}, {"component", "CanvasGroup"}}},
                 {"background", {{"ref", "background"}}},
                 {"logo", {{"ref", "logo"}}},
                 {"progressSlider", {{"ref", "bar"}}}}}}}},
            {"id", "root"},
            {"children",
             {{{"name", "Background"},
               {"id", "background"},
               {"components",
                {Rect({{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}),
                 ImageOf({{"color", {0.06, 0.08, 0.12, 1}}})}}},
              {{"name", "Logo"},
               {"id", "logo"},
               {"components",
                {Rect({{"anchoredPosition", {0, 120}}, {"sizeDelta", {kLogoWidth, kLogoHeight}}}),
                 ImageOf({{"sprite", {{"asset", kLogoSpritePath}}},
                          {"preserveAspect", true},
                          {"raycastTarget", false}})}}},
              {{"name", "Title"},
               {"components",
                {Rect({{"anchoredPosition", {0, -70}}, {"sizeDelta", {1200, 90}}}),
                 Label("TRUK NUSANTARA", 72, {0.96, 0.96, 0.94, 1})}}},
              {{"name", "Hint"},
               {"components",
                {Rect({{"anchoredPosition", {0, -250}}, {"sizeDelta", {900, 50}}}),
                 Label("Memuat...", 32, {0.75, 0.78, 0.84, 1})}}},
              bar}}};
}

}  // namespace

std::vector<uint8_t> DrawLogo() {
    const std::vector<Shape> shapes = LogoShapes();
    std::vector<uint8_t> rgba(static_cast<size_t>(kLogoWidth) * kLogoHeight * 4);
    // Four samples a pixel smooth the edges.
    constexpr std::array<float, 2> kOffsets{0.25f, 0.75f};
    for (int y = 0; y < kLogoHeight; ++y)
        for (int x = 0; x < kLogoWidth; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (float oy : kOffsets)
                for (float ox : kOffsets) {
                    Rgba c = kClear;
                    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
                        if (it->inside(x + ox, y + oy)) {
                            c = it->color;
                            break;
                        }
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kLogoWidth + x) * 4];
            const auto byte = [](float v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            p[0] = byte(a > 0 ? r / a : 0);
            p[1] = byte(a > 0 ? g / a : 0);
            p[2] = byte(a > 0 ? b / a : 0);
            p[3] = byte(a / 4);
        }
    return rgba;
}

bool AddLoadingScreenContent(std::vector<GeneratedFile>* files, std::string* error) {
    const std::vector<uint8_t> pixels = DrawLogo();
    const std::vector<uint8_t> png =
        engine::ImageCodec::EncodePng(kLogoWidth, kLogoHeight, 4, pixels.data(), error);
    if (png.empty())
        return false;
    files->push_back({kLogoTexturePath, std::string(png.begin(), png.end())});
    files->push_back({kLogoSpritePath, DumpAssetJson(LogoSprite())});
    files->push_back({kLoadingScreenPath, DumpAssetJson(Overlay())});
    return true;
}

}  // namespace game
