/*
 * Checks that ParseJson refuses excessive nesting, numbers beyond a double, malformed text and
 * unwanted comments, and that BriefJson and DescribeJson stay short. Several inputs are nested
 * about 100,000 levels deep, so code that recursed through all of them would risk exhausting the
 * stack instead of merely failing a check.
 */
#include "platform/core/json.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Puts inner between equal runs of open and close: Nested(2, '[', ']') gives "[[]]".
std::string Nested(int depth, char open, char close, const std::string& inner = "") {
    return std::string(depth, open) + inner + std::string(depth, close);
}

TEST(ParseJsonTest, RefusesNestingPastTheLimitAndNumbersPastADouble) {
    // Built by hand because each object level needs a key, which a run of one repeated character
    // cannot supply.
    const std::string deep_objects = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(100000, '}');
    }();
    const struct {
        std::string text;
        const char* error;  // nullptr: parses
    } cases[] = {
        {Nested(kMaxJsonDepth, '[', ']'), nullptr},
        {Nested(kMaxJsonDepth + 1, '[', ']'), "nested deeper than 1000 levels"},
        {Nested(100000, '[', ']'), "nested deeper than 1000 levels"},
        {deep_objects, "nested deeper than 1000 levels"},
        {"{\"v\":" + Nested(100000, '[', ']') + "}", "nested deeper than 1000 levels"},
        {R"({"version":1,"entries":{"PLAYER_CASH":{"int":1e999}}})", "out_of_range"},
        {"-1e400", "out_of_range"},
        {"{\"a\": [1, 2", "parse_error"},
        {"", "parse_error"},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters, since the longest inputs run to hundreds of thousands.
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string error;
        std::optional<Json> parsed = ParseJson(c.text, false, &error);
        if (!c.error) {
            EXPECT_TRUE(parsed) << error;
        } else {
            EXPECT_FALSE(parsed);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(ParseJsonTest, CommentsOnlyWhenAllowed) {
    std::string error;
    const std::string text = "// a note\n{\"a\": 1 /* one */}";
    std::optional<Json> parsed = ParseJson(text, true, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ((*parsed)["a"], 1);
    EXPECT_FALSE(ParseJson(text, false, &error));
}

TEST(BriefJsonTest, ShortValuesAsTextLongOnesByKind) {
    const struct {
        Json value;
        const char* brief;
    } cases[] = {
        {Json(1.5), "1.5"},
        {Json("fast"), "\"fast\""},
        {Json::parse(R"({"x":1,"y":[true,null]})"), R"({"x":1,"y":[true,null]})"},
        {Json::parse(R"({"name":"a rather long name for a brief text"})"), "an object"},
        {Json::parse("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]"), "an array of 20"},
        {Json(std::string(100, 'x')), "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
        {Json::parse("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
                     "]]]]]]]]]"),
         "an array of 1"},
    };
    // The string of 100 x shows the cut: the opening quote and 36 x make 37 characters, and the
    // dots bring it to 40.
    for (const auto& c : cases) {
        EXPECT_EQ(BriefJson(c.value), c.brief);
        EXPECT_EQ(DescribeJson(c.value), std::string("got ") + c.brief);
    }
}

TEST(BriefJsonTest, AValueNestedFarPastTheLimitIsDescribedWithoutWalkingIt) {
    // Wrapped level by level, because ParseJson would refuse such depth. Moving the inner value
    // avoids copying the whole nest in each round.
    Json deep = Json::array();
    for (int i = 0; i < 100000; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    EXPECT_EQ(BriefJson(deep), "an array of 1");
    Json object = Json::object();
    for (int i = 0; i < 100000; ++i) {
        Json outer = Json::object();
        outer["k"] = std::move(object);
        object = std::move(outer);
    }
    EXPECT_EQ(DescribeJson(object), "got an object");
}

}  // namespace
}  // namespace engine
