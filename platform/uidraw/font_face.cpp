/*
 * Loads a TrueType font and serves its metrics and glyph bitmaps through stb_truetype. FromBytes
 * checks the data step by step and returns a face only when each step passes; FromFile and Builtin
 * both lead there. Afterwards characters go through GlyphIndex to a cached glyph number, and
 * em_scale_ turns font units into ems. The face keeps the file's bytes for its whole life, because
 * stb_truetype reads from them on demand.
 */
#include "platform/uidraw/font_face.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/core/files.h"
#include "platform/core/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Big-endian, as font files are. The caller must make sure that at + 3 lies inside b.
uint32_t Read32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Every table of the directory lies inside the file (stb_truetype reads them unchecked).
bool TablesInside(const std::string& b) {
    // The table count is the upper half of the word at 4. Two tables need 12 + 2 * 16 = 44 bytes
    // for the directory alone.
    const size_t tables = Read32(b, 4) >> 16;
    if (tables == 0 || 12 + tables * 16 > b.size())
        return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + i * 16;
        // In 64 bits the sum cannot wrap: offset 0xFFFFFFFF plus length 1 would come out as 0 in
        // 32.
        const uint64_t offset = Read32(b, record + 8), length = Read32(b, record + 12);
        if (offset + length > b.size())
            return false;
    }
    return true;
}

}  // namespace

// info points into bytes, so bytes must not change once the font is initialised.
struct FontFace::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
};

FontFace::FontFace() : impl_(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

const FontFace* FontFace::Builtin() {
    // Set up once, so a failed load stays null and is not tried again.
    static const std::unique_ptr<FontFace> builtin = [] {
        std::string error;
        auto face = FromFile(kBuiltinPath, &error);
        if (!face)
            Log::Error("[UI] The built-in font is missing, texts draw nothing: " + error);
        return face;
    }();
    return builtin.get();
}

std::unique_ptr<FontFace> FontFace::FromFile(const std::filesystem::path& file,
                                             std::string* error) {
    std::optional<std::string> bytes = ReadFileBytes(file, error);
    if (!bytes)
        return nullptr;
    auto face = FromBytes(std::move(*bytes), error);
    if (!face && error)
        *error = file.string() + ": " + *error;
    return face;
}

std::unique_ptr<FontFace> FontFace::FromBytes(std::string bytes, std::string* error) {
    std::string local;
    if (!error)
        error = &local;
    // The offset table: a TrueType or OpenType version tag and at least one table record.
    if (bytes.size() < 12 + 16) {
        *error = "too short for a font";
        return nullptr;
    }
    std::unique_ptr<FontFace> face(new FontFace());
    face->impl_->bytes = std::move(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(face->impl_->bytes.data());
    // A font collection has its first font at a nonzero offset and is turned away like a non-font,
    // which gives -1. TablesInside relies on this, as it reads the directory at the start.
    if (stbtt_GetFontOffsetForIndex(data, 0) != 0) {
        *error = "not a TrueType font";
        return nullptr;
    }
    if (!TablesInside(face->impl_->bytes)) {
        *error = "the font's table directory points outside the file";
        return nullptr;
    }
    if (!stbtt_InitFont(&face->impl_->info, data, 0)) {
        *error = "the font's tables are damaged";
        return nullptr;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->impl_->info, &ascent, &descent, &gap);
    // One over the units per em: with 1000 units, an ascent of 800 becomes 0.8. Zero units give
    // infinity, which the check below catches.
    face->em_scale_ = stbtt_ScaleForMappingEmToPixels(&face->impl_->info, 1.0f);
    if (!std::isfinite(face->em_scale_) || face->em_scale_ <= 0) {
        *error = "the font has no em size";
        return nullptr;
    }
    face->ascent_ = static_cast<float>(ascent) * face->em_scale_;
    face->descent_ = static_cast<float>(descent) * face->em_scale_;
    face->line_gap_ = static_cast<float>(gap) * face->em_scale_;
    return face;
}

// Writes the cache although const, so threads sharing a face must lock around it. A character the
// font lacks maps to glyph 0, which is cached too.
int FontFace::GlyphIndex(char32_t c) const {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end())
        return it->second;
    const int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(c));
    glyphs_.emplace(c, index);
    return index;
}

float FontFace::Advance(char32_t c) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, GlyphIndex(c), &advance, &bearing);
    return static_cast<float>(advance) * em_scale_;
}

float FontFace::Kerning(char32_t left, char32_t right) const {
    return static_cast<float>(
               stbtt_GetGlyphKernAdvance(&impl_->info, GlyphIndex(left), GlyphIndex(right))) *
           em_scale_;
}

bool FontFace::Rasterize(char32_t c, float pixels_per_em, Bitmap* out) const {
    *out = Bitmap{};
    if (!std::isfinite(pixels_per_em) || pixels_per_em <= 0)
        return false;
    const int glyph = GlyphIndex(c);
    const float scale = pixels_per_em * em_scale_;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0)
        return true;
    out->width = x1 - x0;
    out->height = y1 - y0;
    out->left = x0;
    // The box has y running down: y0 = -23 puts the top edge 23 pixels above the baseline, so top
    // is 23.
    out->top = -y0;
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
    stbtt_MakeGlyphBitmap(&impl_->info, out->coverage.data(), out->width, out->height, out->width,
                          scale, scale, glyph);
    return true;
}

}  // namespace engine
