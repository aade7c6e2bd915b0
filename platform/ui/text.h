#pragma once

#include <array>
#include <string>

#include "platform/core/ref.h"
#include "platform/ui/graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array names = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                         "MiddleLeft", "MiddleCenter", "MiddleRight",
                                         "LowerLeft",  "LowerCenter",  "LowerRight"};
};

// A text label: UTF-8 text in the rectangle, placed by the alignment. The plain label kind;
// TextLabel is the same label under the text-widget kind's name, so a Ref<Text> field takes
// either. Lines wrap at the rectangle's width; with bestFit a text that would still not fit (a
// line cut off below, a word broken) is drawn smaller, as large as fits but not below
// minFontSize, so a long name or a narrow window never hides part of a label.
class Text : public Graphic {
  public:
    std::string text;
    int fontSize = 14;
    bool bestFit = false;
    int minFontSize = 10;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // The font asset; none is the built-in font.
    Ref<Object> font;

    static void Fields(TypeBuilder<Text>& t);
};

}  // namespace engine
