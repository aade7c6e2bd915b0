/*
 * Checks colour conversion through tables of accepted and refused input: HTML text, bytes and the
 * scene data forms. Parsed text is compared as bytes, which are exact, and scene data as floats
 * within a small tolerance. For refused scene data the test also checks that the output is
 * untouched and that one error is logged.
 */
#include "platform/render/color.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"

namespace engine {
namespace {

TEST(ColorTest, HtmlColoursParseOrAreRefused) {
    struct Case {
        const char* text;
        std::optional<Color32> want;
    };
    const Case cases[] = {
        {"#FF8000", Color32{255, 128, 0, 255}},
        {"#ff800080", Color32{255, 128, 0, 128}},
        {"#F80", Color32{255, 136, 0, 255}},
        {"FF8000", std::nullopt},
        {"#FF80", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Color> got = ParseHtmlColor(c.text);
        // An assertion, since the comparison below reads *c.want and needs both sides to hold a
        // value.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(ToColor32(*got), *c.want);
        }
    }
}

TEST(ColorTest, BytesClampRoundAndTreatNanAsZero) {
    EXPECT_EQ(ToColor32({-1, 2, 0.5f, NAN}), (Color32{0, 255, 128, 0}));
    EXPECT_EQ(ToHtmlColor(Color(1, 0, 0, 1)), "#FF0000FF");
}

TEST(ColorTest, SceneDataReadsEveryFormAndRejectsTheRest) {
    struct Case {
        const char* json;
        bool ok;
        Color want;
    };
    const Case cases[] = {
        {R"([0.5, 0.25, 1])", true, {0.5f, 0.25f, 1, 1}},
        {R"([0.5, 0.25, 1, 0.5])", true, {0.5f, 0.25f, 1, 0.5f}},
        {R"({"r": 1, "g": 0, "b": 0})", true, {1, 0, 0, 1}},
        {R"("#0000FF")", true, {0, 0, 1, 1}},
        {R"([1, 0])", false, {}},
        {R"({"r": 1, "g": 0, "b": 0, "q": 1})", false, {}},
        {R"("blue")", false, {}},
        {R"(7)", false, {}},
    };
    // The refused cases log errors on purpose.
    Log::SetTerminalOutput(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Made anew for each case, so the count below covers one read.
        LogCapture log;
        ReadContext ctx("test.json", "object 'X'");
        // No case yields 9 in a channel, so a refused read that touched the output would show.
        Color out(9, 9, 9, 9);
        EXPECT_EQ(FieldCodec<Color>::Read(Json::parse(c.json), out, ctx), c.ok);
        if (c.ok) {
            EXPECT_NEAR(out.r, c.want.r, 1e-6f);
            EXPECT_NEAR(out.g, c.want.g, 1e-6f);
            EXPECT_NEAR(out.b, c.want.b, 1e-6f);
            EXPECT_NEAR(out.a, c.want.a, 1e-6f);
        } else {
            EXPECT_EQ(out, Color(9, 9, 9, 9));
            EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        }
    }
    Log::SetTerminalOutput(true);
}

}  // namespace
}  // namespace engine
