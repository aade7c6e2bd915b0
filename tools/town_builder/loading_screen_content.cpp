#include "tools/town_builder/loading_screen_content.h"

#include "platform/render/image_codec.h"
#include "tools/town_builder/flat_picture.h"

namespace game {

namespace {

using flat::Box;
using flat::Disc;
using flat::Rgba;
using flat::Shape;

constexpr Rgba kBadge{0.08f, 0.2f, 0.38f, 1};
constexpr Rgba kRim{0.95f, 0.62f, 0.16f, 1};
constexpr Rgba kCab{0.95f, 0.62f, 0.16f, 1};
constexpr Rgba kBox{0.96f, 0.96f, 0.94f, 1};
constexpr Rgba kGlass{0.55f, 0.78f, 0.92f, 1};
constexpr Rgba kTyre{0.1f, 0.1f, 0.12f, 1};
constexpr Rgba kHub{0.75f, 0.76f, 0.78f, 1};
constexpr Rgba kRoad{0.3f, 0.32f, 0.36f, 1};

// A truck with a box body on a road, inside a rounded badge with an orange rim; drawn last on
// top.
std::vector<Shape> LogoShapes() {
    std::vector<Shape> s;
    s.push_back(Box(8, 8, 504, 248, kRim, 48));
    // Smaller by 10 on each side, which leaves a rim 10 pixels wide.
    s.push_back(Box(18, 18, 494, 238, kBadge, 40));
    s.push_back(Box(40, 52, 472, 64, kRoad, 6));
    // Six dashes, starting at 70 to 420 and 34 long; the last ends at 454, short of the road's end
    // at 472.
    for (float x = 70; x < 460; x += 70)
        s.push_back(Box(x, 56, x + 34, 60, kRim));
    s.push_back(Box(84, 92, 330, 206, kBox, 10));     // cargo box
    s.push_back(Box(98, 178, 316, 192, kRim, 4));     // stripe
    s.push_back(Box(330, 92, 348, 110, kTyre));       // coupling
    s.push_back(Box(344, 92, 440, 168, kCab, 16));    // cab
    s.push_back(Box(344, 92, 404, 190, kCab, 16));    // cab roof
    s.push_back(Box(364, 138, 426, 160, kGlass, 6));  // window
    s.push_back(Box(432, 98, 446, 116, kBox, 3));     // headlight
    // Radius 24 around y 88 puts a tyre's lowest point at 64, the road's top edge. The wheels come
    // after the body so that they cover its lower edge.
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
    // Fill starts with both anchors at x 0 and no extra size, so it has no width. The slider
    // refers to it by id.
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
    // The LoadingScreen component refers to its parts by the ids root, background, logo and bar,
    // so an id must change in both places. The background alone leaves raycastTarget unset; the
    // other images and the labels turn it off.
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
    return flat::DrawShapes(kLogoWidth, kLogoHeight, LogoShapes());
}

bool AddLoadingScreenContent(std::vector<GeneratedFile>* files, std::string* error) {
    const std::vector<uint8_t> pixels = DrawLogo();
    const std::vector<uint8_t> png =
        engine::ImageCodec::EncodePng(kLogoWidth, kLogoHeight, 4, pixels.data(), error);
    // Encoding comes before the first push, so a failure leaves the file list as it was.
    if (png.empty())
        return false;
    files->push_back({kLogoTexturePath, std::string(png.begin(), png.end())});
    files->push_back({kLogoSpritePath, DumpAssetJson(LogoSprite())});
    files->push_back({kLoadingScreenPath, DumpAssetJson(Overlay())});
    return true;
}

}  // namespace game
