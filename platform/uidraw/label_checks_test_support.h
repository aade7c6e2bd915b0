#pragma once

// Shared by the tests of interfaces as a player sees them: every label shown whole in its box,
// and how well a label reads on what is drawn behind it (the contrast ratio of the web's
// accessibility guidelines, 1 to 21).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/uidraw/font_face.h"
#include "platform/uidraw/text_layout.h"

namespace engine::label_checks {

// "Canvas/TruckCard/Name": the object's path from its root.
inline std::string PathOf(const GameObject* go) {
    std::string path = go->name();
    for (const Transform* t = go->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name() + "/" + path;
    return path;
}

// A shown label's size on its box, and whether it shows whole.
struct LabelFit {
    const Text* text = nullptr;
    std::string path;
    bool fits = true;
    float font_size = 0;
};

// Every label drawn now with a text, in drawing order.
inline std::vector<LabelFit> ShownLabels(UiSystem& ui) {
    std::vector<LabelFit> out;
    const FontFace* face = FontFace::Builtin();
    if (!face)
        return out;
    ui.UpdateLayout();
    for (const UiDrawItem& item : ui.BuildDrawList()) {
        const auto* text = dynamic_cast<const Text*>(item.graphic);
        if (!text || text->text.empty() || !(item.color.w > 0))
            continue;
        const UiRect r = text->rectTransform()->LaidOutRect();
        const TextLayout layout = TextLayout::For(*face, *text, {r.width, r.height});
        out.push_back(
            {text, PathOf(text->gameObject()), layout.fits && r.width > 0, layout.font_size});
    }
    return out;
}

// The labels that don't show whole, one "path: text" a line; empty when all do.
inline std::string LabelsCutOff(UiSystem& ui) {
    std::string out;
    for (const LabelFit& l : ShownLabels(ui))
        if (!l.fits)
            out += l.path + ": \"" + l.text->text + "\"\n";
    return out;
}

inline double RelativeLuminance(Vector3 srgb) {
    auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(srgb.x) + 0.7152 * linear(srgb.y) + 0.0722 * linear(srgb.z);
}

inline double ContrastRatio(Vector3 a, Vector3 b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast of each shown label of the canvas (by its root object's name) on what is
// drawn behind its centre: every graphic before it there, over black and over white (the game
// beneath is unknown). One "path "text": ratio" a line for those below `least`.
inline std::string LabelsBelowContrast(UiSystem& ui, const std::string& canvas_name, double least) {
    std::string out;
    ui.UpdateLayout();
    const std::vector<UiDrawItem> items = ui.BuildDrawList();
    for (size_t i = 0; i < items.size(); ++i) {
        const auto* text = dynamic_cast<const Text*>(items[i].graphic);
        if (!text || text->text.empty() || !items[i].canvas ||
            items[i].canvas->gameObject()->name() != canvas_name)
            continue;
        const auto& c = items[i].corners;
        const Vector2 centre((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        double lowest = 21;
        for (const float ground : {0.0f, 1.0f}) {
            Vector3 behind(ground);
            for (size_t k = 0; k < i; ++k) {
                if (dynamic_cast<const Text*>(items[k].graphic))
                    continue;
                const auto& b = items[k].corners;
                if (centre.x < b[0].x || centre.x > b[2].x || centre.y < b[0].y ||
                    centre.y > b[2].y)
                    continue;
                const float a = std::clamp(items[k].color.w, 0.0f, 1.0f);
                behind = behind * (1 - a) + Vector3(items[k].color) * a;
            }
            const float a = std::clamp(items[i].color.w, 0.0f, 1.0f);
            const Vector3 ink = behind * (1 - a) + Vector3(items[i].color) * a;
            lowest = std::min(lowest, ContrastRatio(ink, behind));
        }
        if (lowest < least)
            out += PathOf(text->gameObject()) + " \"" + text->text +
                   "\": " + std::to_string(lowest) + "\n";
    }
    return out;
}

}  // namespace engine::label_checks
