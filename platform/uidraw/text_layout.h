#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/text.h"

namespace engine {

class FontFace;

// UTF-8 to code points; a malformed sequence gives U+FFFD for its first byte and goes on.
std::u32string DecodeUtf8(std::string_view text);

// Where each glyph of a text sits in a rectangle of `size` (units of the font size, from the
// rectangle's lower-left corner, y up). Lines break at "\n" and at the rectangle's width (at a
// space; inside a word only when the word alone is wider than the line); lines below the
// rectangle are left out, except the first, which always stays (the drawing clips it). Each
// line is placed by the alignment; trailing spaces don't count towards its width.
struct TextLayout {
    struct Glyph {
        char32_t codepoint = 0;
        // The pen on the baseline.
        Vector2 pen{0, 0};
    };
    std::vector<Glyph> glyphs;
    int lines = 0;
    // The size laid out at.
    float font_size = 0;
    // Every line shown whole: none left out below, no word broken, none wider than the
    // rectangle.
    bool fits = true;

    // Empty for an empty text, a size that is not positive, or an empty rectangle.
    static TextLayout Build(const FontFace& face, std::string_view utf8, float font_size,
                            Vector2 size, TextAnchor alignment);
    // At font_size when that fits, else at the largest whole size from min_size up that does,
    // else at min_size (which then doesn't fit either).
    static TextLayout BuildFitted(const FontFace& face, std::string_view utf8, float font_size,
                                  float min_size, Vector2 size, TextAnchor alignment);
    // A label in a rectangle of `size` (its own units), shrunk to fit when it asks for it.
    static TextLayout For(const FontFace& face, const Text& text, Vector2 size);
};

}  // namespace engine
