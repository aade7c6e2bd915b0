#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A TrueType font read with stb_truetype. Metrics are in ems (multiply by the font size in
// pixels); y is up from the baseline. Fonts come from the system or the game's files: stb_truetype
// trusts its input, so a font is checked only for being a readable TrueType file.
class FontFace {
  public:
    // The built-in font (DejaVu Sans, standing for "Arial.ttf"); none, logged once, when its file
    // can't be read.
    static const FontFace* Builtin();
    static constexpr const char* kBuiltinPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // None, with *error, when the bytes are not a font.
    static std::unique_ptr<FontFace> FromBytes(std::string bytes, std::string* error);
    static std::unique_ptr<FontFace> FromFile(const std::filesystem::path& file,
                                              std::string* error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    float ascent() const { return ascent_; }
    // Below the baseline: negative.
    float descent() const { return descent_; }
    // From one baseline to the next.
    float LineHeight() const { return ascent_ - descent_ + line_gap_; }
    float Advance(char32_t c) const;
    float Kerning(char32_t left, char32_t right) const;

    // A glyph's coverage at a size in pixels per em: rows from the top, and where its top-left
    // pixel sits from the pen on the baseline (x right, y up).
    struct Bitmap {
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
        std::vector<uint8_t> coverage;
    };
    // False for a size that is not positive; an empty bitmap for a blank glyph (a space).
    bool Rasterize(char32_t c, float pixels_per_em, Bitmap* out) const;

  private:
    struct Impl;
    FontFace();
    int GlyphIndex(char32_t c) const;

    std::unique_ptr<Impl> impl_;
    float ascent_ = 0;
    float descent_ = 0;
    float line_gap_ = 0;
    float em_scale_ = 0;  // font units to ems
    mutable std::unordered_map<char32_t, int> glyphs_;
};

}  // namespace engine
