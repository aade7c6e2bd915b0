#include "platform/uidraw/text_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/uidraw/font_face.h"

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Widths are compared with a little slack, so a text laid out for exactly its width fits.
constexpr float kSlack = 1e-3f;

// Only U+0020 separates words; a no-break space is treated as part of a word.
bool IsSpace(char32_t c) {
    return c == U' ';
}

// The width of a line without its trailing spaces.
float LineWidth(const FontFace& face, std::u32string_view line, float size) {
    while (!line.empty() && IsSpace(line.back()))
        line.remove_suffix(1);
    float width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        width += face.Advance(line[i]) * size;
        if (i > 0)
            width += face.Kerning(line[i - 1], line[i]) * size;
    }
    return width;
}

// Breaks a paragraph into lines no wider than max_width; *broken when a word had to be cut.
void Wrap(const FontFace& face, std::u32string_view paragraph, float size, float max_width,
          std::vector<std::u32string_view>* lines, bool* broken) {
    size_t start = 0;
    while (true) {
        size_t i = start;
        size_t last_space = std::u32string_view::npos;
        float width = 0;
        for (; i < paragraph.size(); ++i) {
            const char32_t c = paragraph[i];
            float w = face.Advance(c) * size;
            if (i > start)
                w += face.Kerning(paragraph[i - 1], c) * size;
            if (!IsSpace(c) && i > start && width + w > max_width + kSlack)
                break;
            if (IsSpace(c))
                last_space = i;
            width += w;
        }
        if (i == paragraph.size()) {
            lines->push_back(paragraph.substr(start));
            return;
        }
        size_t end = i, next = i;
        if (last_space != std::u32string_view::npos && last_space > start) {
            end = last_space;
            next = last_space + 1;
        } else {
            *broken = true;
        }
        lines->push_back(paragraph.substr(start, end - start));
        start = next;
        while (start < paragraph.size() && IsSpace(paragraph[start]))
            ++start;
        if (start == paragraph.size())
            return;
    }
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The length is checked first because the loop reads up to text[i + extra]. C3 A9 starts
        // as 3, then becomes 3 << 6 | 0x29 = 0xE9.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        // Skipping a single byte lets decoding pick up a valid character right after a broken
        // sequence.
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

TextLayout TextLayout::Build(const FontFace& face, std::string_view utf8, float font_size,
                             Vector2 size, TextAnchor alignment) {
    TextLayout layout;
    if (utf8.empty() || !std::isfinite(font_size) || font_size <= 0 || !std::isfinite(size.x) ||
        !std::isfinite(size.y) || size.x <= 0 || size.y <= 0)
        return layout;

    // Tabs show as spaces; "\r\n" as one break; other control characters not at all.
    std::u32string text;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c == U'\t')
            text.push_back(U' ');
        else if (c == U'\n' || c >= 0x20)
            text.push_back(c);
    }
    layout.font_size = font_size;
    std::vector<std::u32string_view> lines;
    bool broken = false;
    std::u32string_view rest = text;
    while (true) {
        const size_t cut = rest.find(U'\n');
        Wrap(face, rest.substr(0, cut), font_size, size.x, &lines, &broken);
        if (cut == std::u32string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }

    const float line_height = face.LineHeight() * font_size;
    const auto fitting = static_cast<size_t>(std::floor(size.y / line_height + kSlack));
    // A single glyph wider than the line, or one line taller than the rectangle.
    layout.fits = !broken && fitting >= lines.size();
    for (size_t k = 0; layout.fits && k < lines.size(); ++k)
        layout.fits = LineWidth(face, lines[k], font_size) <= size.x + kSlack;
    if (lines.size() > std::max<size_t>(1, fitting))
        lines.resize(std::max<size_t>(1, fitting));
    layout.lines = static_cast<int>(lines.size());

    const int column = static_cast<int>(alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    const float block = line_height * static_cast<float>(lines.size());
    const float top = row == 0 ? size.y : row == 1 ? (size.y + block) * 0.5f : block;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::u32string_view line = lines[k];
        const float width = LineWidth(face, line, font_size);
        float x = column == 0 ? 0 : column == 1 ? (size.x - width) * 0.5f : size.x - width;
        const float baseline =
            top - face.ascent() * font_size - line_height * static_cast<float>(k);
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0)
                x += face.Kerning(line[i - 1], line[i]) * font_size;
            if (!IsSpace(line[i]))
                layout.glyphs.push_back({line[i], Vector2(x, baseline)});
            x += face.Advance(line[i]) * font_size;
        }
    }
    return layout;
}

TextLayout TextLayout::BuildFitted(const FontFace& face, std::string_view utf8, float font_size,
                                   float min_size, Vector2 size, TextAnchor alignment) {
    TextLayout full = Build(face, utf8, font_size, size, alignment);
    if (full.fits || !(min_size < font_size) || !std::isfinite(min_size))
        return full;
    // The largest whole size that fits: a smaller size never needs more room, near enough.
    int low = std::max(1, static_cast<int>(std::ceil(min_size)));
    int high = static_cast<int>(std::ceil(font_size)) - 1;
    TextLayout best;
    bool found = false;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        TextLayout at = Build(face, utf8, static_cast<float>(mid), size, alignment);
        if (at.fits) {
            best = std::move(at);
            found = true;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (found)
        return best;
    return Build(face, utf8, std::max(1.0f, std::ceil(min_size)), size, alignment);
}

TextLayout TextLayout::For(const FontFace& face, const Text& text, Vector2 size) {
    const auto font_size = static_cast<float>(text.fontSize);
    if (!text.bestFit)
        return Build(face, text.text, font_size, size, text.alignment);
    return BuildFitted(face, text.text, font_size, static_cast<float>(text.minFontSize), size,
                       text.alignment);
}

}  // namespace engine
