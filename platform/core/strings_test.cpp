#include "platform/core/strings.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

using Pieces = std::vector<std::string>;

TEST(StringsTest, SplitKeepsEmptyPieces) {
    struct Case {
        const char* text;
        Pieces expected;
    };
    // The number of pieces is the number of separators plus one, so the empty text gives one empty
    // piece and "," gives two.
    const Case cases[] = {
        {"a,,b,", {"a", "", "b", ""}},
        {"", {""}},
        {",", {"", ""}},
        {"abc", {"abc"}},
        {",a", {"", "a"}},
        {" a , b ", {" a ", " b "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strings::Split(c.text, ','), c.expected) << c.text;
    }
}

TEST(StringsTest, JoinIsTheInverseOfSplit) {
    for (const char* text : {"a,,b,", "", ",", "x", "one,two,three"}) {
        EXPECT_EQ(strings::Join(strings::Split(text, ','), ","), text);
    }
    // No pieces and one empty piece both join to "", so the inverse holds from text to pieces and
    // back, but not from every list of pieces.
    EXPECT_EQ(strings::Join({}, ", "), "");
    EXPECT_EQ(strings::Join({"a", "b"}, " - "), "a - b");
}

TEST(StringsTest, TrimRemovesWhiteSpaceAtBothEnds) {
    struct Case {
        // A std::string rather than a char pointer, so that the case with a zero byte keeps its
        // full length of 3.
        std::string text;
        std::string expected;
    };
    // Trim works on whole characters. In " \xE2\x80\x80\xE2 " the space and the three-byte form go
    // from the front, the last space goes from the end, and the lone \xE2 stays because it
    // completes no form in the table.
    const Case cases[] = {
        {"  truck  ", "truck"},
        {"\t\n\v\f\r x \r\n", "x"},
        {"", ""},
        {" \t ", ""},
        {"in  side", "in  side"},
        {"\xC2\xA0id\xC2\xA0", "id"},                    // no-break space
        {"\xC2\x85x\xE2\x80\xA8", "x"},                  // next line, line separator
        {"\xE3\x80\x80\xE2\x80\x80\xE2\x80\x8Az", "z"},  // ideographic, en quad, hair
        {"z\xE1\x9A\x80\xE2\x80\xAF\xE2\x81\x9F\xE2\x80\xA9", "z"},
        {"z\xC2\xA0 z", "z\xC2\xA0 z"},
        {"\xE2\x80\x8Bz\xE2\x80\x8B", "\xE2\x80\x8Bz\xE2\x80\x8B"},  // zero width space
        {"\xEF\xBB\xBFz", "\xEF\xBB\xBFz"},                          // byte order mark
        {"caf\xC3\xA9 ", "caf\xC3\xA9"},
        {"z\xF0\x9F\x9A\x9A ", "z\xF0\x9F\x9A\x9A"},  // four-byte character
        // Broken UTF-8 is left alone: only whole white space characters go.
        {"z\xA0", "z\xA0"},
        {"\xA0z", "\xA0z"},
        {"z\xC2", "z\xC2"},
        {"z\xE2\x80", "z\xE2\x80"},
        {"\x80\x80z", "\x80\x80z"},
        {" \xE2\x80\x80\xE2 ", "\xE2"},
        {"\xC0\xA0x", "\xC0\xA0x"},  // overlong space
        {std::string("\0 z", 3), std::string("\0 z", 3)},
    };
    for (const Case& c : cases) {
        // PrintToString escapes bytes that would not be readable in the failure message.
        EXPECT_EQ(strings::Trim(c.text), c.expected) << testing::PrintToString(c.text);
    }
}

// Copies the set into a vector so that one comparison covers both content and order.
Pieces Items(const OrderedStringSet& set) {
    return Pieces(set.begin(), set.end());
}

TEST(OrderedStringSetTest, KeepsFirstInsertionOrder) {
    OrderedStringSet set;
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(set.Add("b"));
    EXPECT_TRUE(set.Add("a"));
    EXPECT_TRUE(set.Add("c"));
    // A refused duplicate must not move "a" from its first place.
    EXPECT_FALSE(set.Add("a"));
    EXPECT_EQ(Items(set), (Pieces{"b", "a", "c"}));
    EXPECT_EQ(set.size(), 3u);

    EXPECT_TRUE(set.Remove("b"));
    EXPECT_FALSE(set.Remove("b"));
    // A removed value counts as new when it comes back, so it goes to the end.
    EXPECT_TRUE(set.Add("b"));
    EXPECT_EQ(Items(set), (Pieces{"a", "c", "b"}));
}

TEST(OrderedStringSetTest, ComparesExactly) {
    OrderedStringSet set;
    set.Add("truck");
    set.Add("");
    EXPECT_TRUE(set.Contains("truck"));
    EXPECT_TRUE(set.Contains(""));
    for (const char* other : {"Truck", "truck ", " truck", "truc"}) {
        EXPECT_FALSE(set.Contains(other)) << other;
    }
    EXPECT_TRUE(set.Add("Truck"));
    EXPECT_EQ(set.size(), 3u);
}

TEST(OrderedStringSetTest, CopiesAndMovesStayUsable) {
    OrderedStringSet original;
    // Long strings live outside the string object, short ones inside: both must survive.
    const std::string long_id(40, 'x');
    original.Add("a");
    original.Add(long_id);

    OrderedStringSet copy = original;
    // Emptying the original first would leave the copy with dangling keys if its index still
    // referred to the original's nodes.
    original.Remove("a");
    original.Clear();
    EXPECT_TRUE(copy.Contains("a"));
    EXPECT_TRUE(copy.Contains(long_id));
    EXPECT_FALSE(copy.Add("a"));

    OrderedStringSet moved = std::move(copy);
    EXPECT_TRUE(moved.Contains(long_id));
    EXPECT_TRUE(moved.Remove("a"));
    EXPECT_EQ(Items(moved), Pieces{long_id});

    OrderedStringSet assigned;
    assigned.Add("old");
    // Assignment replaces the old items rather than merging with them.
    assigned = moved;
    EXPECT_EQ(Items(assigned), Pieces{long_id});
    EXPECT_FALSE(assigned.Contains("old"));
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.Contains(long_id));
}

TEST(OrderedStringSetTest, ManyEntriesSurviveGrowth) {
    OrderedStringSet set;
    Pieces expected;
    for (int i = 0; i < 2000; ++i) {
        // 7919 and 2000 share no factor, so the 2000 ids are all different but not in numeric
        // order: 0, 1919, 1838 and so on. Every Add must therefore succeed.
        expected.push_back("id_" + std::to_string(i * 7919 % 2000));
        EXPECT_TRUE(set.Add(expected.back()));
    }
    EXPECT_EQ(Items(set), expected);
    // Removes the even positions, which leaves the 1000 odd ones for the lookups below.
    for (int i = 0; i < 2000; i += 2) {
        EXPECT_TRUE(set.Remove(expected[static_cast<size_t>(i)]));
    }
    EXPECT_EQ(set.size(), 1000u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set.Contains(expected[i]), i % 2 == 1) << expected[i];
    }
}

}  // namespace
}  // namespace engine
