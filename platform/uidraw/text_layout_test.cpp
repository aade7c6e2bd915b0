#include "platform/uidraw/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/uidraw/font_face.h"

namespace engine {
namespace {

// GTEST_SKIP in SetUp keeps the test body from running when there is no face, so the bodies use
// face_ without a null check.
class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        face_ = FontFace::Builtin();
        if (!face_)
            GTEST_SKIP() << "no built-in font at " << FontFace::kBuiltinPath;
    }
    TextLayout Lay(std::string_view text, Vector2 size,
                   TextAnchor alignment = TextAnchor::UpperLeft, float font_size = 20) {
        return TextLayout::Build(*face_, text, font_size, size, alignment);
    }
    // Adds the last glyph's advance to its pen, in a rectangle wide enough that short texts don't
    // wrap. Trailing spaces have no glyph and so add nothing.
    float Width(std::string_view text, float font_size = 20) {
        TextLayout l = Lay(text, {10000, 100}, TextAnchor::UpperLeft, font_size);
        return l.glyphs.empty()
                   ? 0
                   : l.glyphs.back().pen.x + face_->Advance(l.glyphs.back().codepoint) * font_size;
    }
    const FontFace* face_ = nullptr;
};

TEST(DecodeUtf8, DecodesAndReplacesMalformedSequences) {
    struct Case {
        std::string text;
        std::u32string want;
    };
    // "a\xFF" and "b" are separate literals because the hex escape would otherwise take the b as
    // another digit. E2 82 AC decodes as 2 << 12 | 2 << 6 | 0x2C = 0x20AC.
    const Case cases[] = {
        {"Truk $5", U"Truk $5"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x9A\x9A", U"\U0001F69A"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
        {"\xC3", U"\uFFFD"},                                // cut short
        {"\xE2\x82", U"\uFFFD\uFFFD"},                      // cut short: each byte stands alone
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8(c.text), c.want) << c.text;
}

TEST_F(TextLayoutTest, TheFontHasSaneMetrics) {
    EXPECT_GT(face_->ascent(), 0.5f);
    EXPECT_LT(face_->descent(), 0.0f);
    EXPECT_GT(face_->LineHeight(), 1.0f);
    EXPECT_GT(face_->Advance(U'W'), face_->Advance(U'i'));
    FontFace::Bitmap b;
    ASSERT_TRUE(face_->Rasterize(U'H', 32, &b));
    EXPECT_GT(b.width, 10);
    EXPECT_GT(b.top, 15);
    ASSERT_TRUE(face_->Rasterize(U' ', 32, &b));
    EXPECT_EQ(b.width, 0);
    EXPECT_FALSE(face_->Rasterize(U'H', 0, &b));
}

TEST_F(TextLayoutTest, DamagedFontBytesAreRefused) {
    std::string error;
    EXPECT_EQ(FontFace::FromBytes("", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FontFace::FromBytes(std::string(64, 'x'), &error), nullptr);
    // A table directory that points past the end of the file.
    std::string bad("\x00\x01\x00\x00\x00\x01\x00\x10\x00\x00\x00\x00", 12);
    // The lengths are passed because the bytes include zeros, at which a plain C string would end.
    bad += std::string("head\0\0\0\0\x7f\xff\xff\xff\x00\x00\x10\x00", 16);
    EXPECT_EQ(FontFace::FromBytes(bad, &error), nullptr);
    // The reason is checked too, so a refusal on other grounds would not pass.
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    EXPECT_EQ(FontFace::FromFile("/no/such/font.ttf", &error), nullptr);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRectangle) {
    const Vector2 size(400, 200);
    const float width = Width("Rp 1.000");
    const float line = face_->LineHeight() * 20, ascent = face_->ascent() * 20;
    struct Case {
        TextAnchor anchor;
        float x;
        float baseline;
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 200 - ascent},
        {TextAnchor::UpperCenter, (400 - width) / 2, 200 - ascent},
        {TextAnchor::UpperRight, 400 - width, 200 - ascent},
        {TextAnchor::MiddleLeft, 0, 100 + line / 2 - ascent},
        {TextAnchor::MiddleCenter, (400 - width) / 2, 100 + line / 2 - ascent},
        {TextAnchor::LowerRight, 400 - width, line - ascent},
    };
    for (const Case& c : cases) {
        const TextLayout l = Lay("Rp 1.000", size, c.anchor);
        ASSERT_EQ(l.glyphs.size(), 7u);  // the space has no glyph
        EXPECT_NEAR(l.glyphs.front().pen.x, c.x, 0.01f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(l.glyphs.front().pen.y, c.baseline, 0.01f) << static_cast<int>(c.anchor);
    }
}

TEST_F(TextLayoutTest, LinesBreakAtSpacesAndInsideWordsTooLongForALine) {
    const float line = face_->LineHeight() * 20;
    // Two words that don't fit side by side.
    const float room = Width("Bensin") + face_->Advance(U' ') * 20 * 0.5f;
    TextLayout l = Lay("Bensin habis", {room, 500});
    ASSERT_EQ(l.lines, 2);
    EXPECT_EQ(l.glyphs[6].codepoint, U'h');
    EXPECT_NEAR(l.glyphs[6].pen.x, 0, 0.01f);
    EXPECT_NEAR(l.glyphs[0].pen.y - l.glyphs[6].pen.y, line, 0.01f);

    // A word wider than the line is cut where it stops fitting.
    l = Lay("WWWWWW", {Width("WWW") + 1, 500});
    EXPECT_EQ(l.lines, 2);
    EXPECT_NEAR(l.glyphs[3].pen.x, 0, 0.01f);

    // "\n" breaks; "\r" and other control characters are not drawn.
    l = Lay("A\r\nB\x01", {500, 500});
    ASSERT_EQ(l.lines, 2);
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_NEAR(l.glyphs[0].pen.y - l.glyphs[1].pen.y, line, 0.01f);
}

TEST_F(TextLayoutTest, LinesBelowTheRectangleAreLeftOutButTheFirstStays) {
    const float line = face_->LineHeight() * 20;
    EXPECT_EQ(Lay("a\nb\nc\nd", {100, line * 2.5f}).lines, 2);
    EXPECT_EQ(Lay("a\nb\nc\nd", {100, line * 2}).lines, 2);
    EXPECT_EQ(Lay("a\nb", {100, line * 0.5f}).lines, 1);
}

TEST_F(TextLayoutTest, TheFitFlagTellsWhetherEveryLineShowsWhole) {
    const float line = face_->LineHeight() * 20;
    struct Case {
        const char* text;
        Vector2 size;
        bool fits;
    };
    const Case cases[] = {
        {"Rusa Bak Kayu", {1000, line}, true},
        {"Rusa Bak Kayu", {Width("Rusa Bak") + 1, line * 2}, true},  // wrapped, both lines shown
        {"Rusa Bak Kayu", {Width("Rusa Bak") + 1, line}, false},     // "Kayu" left out below
        {"WWWWWW", {Width("WWW") + 1, line * 3}, false},             // a word broken
        {"W", {Width("W") * 0.5f, line}, false},                     // wider than the line
        {"a", {100, line * 0.5f}, false},                            // taller than the box
        {"", {100, 100}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lay(c.text, c.size).fits, c.fits) << c.text << " in " << c.size.x;
}

TEST_F(TextLayoutTest, BestFitShrinksToTheLargestSizeThatShowsEverything) {
    // The garage's truck card: a name on one line of 324 x 60 units at 38.
    const Vector2 card(324, 60);
    Text name;
    name.text = "Pelikan Bak Datar";
    name.fontSize = 38;
    name.minFontSize = 20;
    const TextLayout cut = TextLayout::For(*face_, name, card);
    EXPECT_FALSE(cut.fits);
    EXPECT_LT(cut.glyphs.size(), 15u);  // "Datar" was lost
    name.bestFit = true;
    const TextLayout fitted = TextLayout::For(*face_, name, card);
    EXPECT_TRUE(fitted.fits);
    EXPECT_EQ(fitted.glyphs.size(), 15u);
    EXPECT_EQ(fitted.lines, 1);
    EXPECT_LT(fitted.font_size, 38);
    EXPECT_GE(fitted.font_size, 20);
    EXPECT_EQ(fitted.font_size, std::floor(fitted.font_size));
    EXPECT_FALSE(
        TextLayout::Build(*face_, name.text, fitted.font_size + 1, card, TextAnchor::UpperLeft)
            .fits);

    struct Case {
        const char* text;
        Vector2 size;
        float min_size;
        float want;  // 0: below 20 and fitting
        bool fits;
    };
    const float line = face_->LineHeight() * 20;
    const Case cases[] = {
        {"Rusa Bak Kayu", {1000, line}, 8, 20, true},                          // fits as it is
        {"Rusa Bak Kayu", {Width("Rusa Bak") + 1, line * 2.2f}, 8, 20, true},  // wraps instead
        {"WWWWWW", {Width("WWW") + 1, line * 3}, 8, 0, true},     // shrinks rather than break
        {"Rusa Bak Kayu", {Width("Rusa"), line}, 18, 18, false},  // stops at the minimum
        {"Rusa Bak Kayu", {Width("Rusa"), line}, 25, 20, false},  // a minimum above the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.size.x));
        const TextLayout l = TextLayout::BuildFitted(*face_, c.text, 20, c.min_size, c.size,
                                                     TextAnchor::MiddleCenter);
        EXPECT_EQ(l.fits, c.fits);
        if (c.want > 0)
            EXPECT_EQ(l.font_size, c.want);
        else
            EXPECT_LT(l.font_size, 20);
        EXPECT_FALSE(l.glyphs.empty());
    }
}

TEST_F(TextLayoutTest, NothingIsLaidOutForEmptyTextSizeOrRectangle) {
    EXPECT_TRUE(Lay("", {100, 100}).glyphs.empty());
    EXPECT_TRUE(Lay("abc", {0, 100}).glyphs.empty());
    EXPECT_TRUE(Lay("abc", {100, -5}).glyphs.empty());
    EXPECT_TRUE(Lay("abc", {100, 100}, TextAnchor::UpperLeft, 0).glyphs.empty());
    // NaN compares false with everything, so Build's isfinite test has to catch it, not the <= 0
    // one.
    EXPECT_TRUE(Lay("abc", {NAN, 100}).glyphs.empty());
    // Spaces pass the guards and make a line, but one without glyphs.
    EXPECT_TRUE(Lay("   ", {100, 100}).glyphs.empty());
}

}  // namespace
}  // namespace engine
