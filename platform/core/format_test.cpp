/*
 * Checks the text that Format and FormatNumber produce and how Culture chooses its separators. The
 * current culture is shared state that the formatting calls read without being passed it, so the
 * fixture pins it to English before a formatting test and clears the override afterwards. The
 * number table switches the culture itself and runs each case in both. The culture tests use no
 * fixture and undo what they change, be it the override or the environment variables.
 */
#include "platform/core/format.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/culture.h"

namespace engine {
namespace {

enum class Gear { Low, High };
// Stands in the same namespace as Gear, because FormatArg finds it by argument-dependent lookup;
// without it the enum would print as a number.
std::string_view EnumName(Gear gear) {
    return gear == Gear::Low ? "Low" : "High";
}

// Has no EnumName, so it prints as a number. The unsigned char base takes the unsigned branch of
// FormatArg, so 3 comes out as a digit, not as a character.
enum class Weather : unsigned char { Clear = 3 };

class FormatTest : public ::testing::Test {
  protected:
    void SetUp() override { Culture::SetCurrentForTesting(Culture::English()); }
    void TearDown() override { Culture::SetCurrentForTesting(std::nullopt); }
};

struct CultureCase {
    const char* label;
    // A callable rather than a finished string: the text must be made after the loop has set the
    // culture, once for each expected column.
    std::function<std::string()> format;
    const char* english;
    const char* indonesian;
};

TEST_F(FormatTest, NumbersFollowTheCurrentCulture) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows also pin the rounding: halves go away from zero (-2.5 gives -3) and a result of
    // zero loses its sign (-0.4 gives 0). The literal 2.675 is stored slightly below that value,
    // so 2.68 demands rounding by the decimal digits, not by the exact binary value. Floats must
    // stay floats: 0.1f widened to double would print as 0.10000000149011612.
    const std::vector<CultureCase> cases = {
        {"plain int", [] { return Format("{0}", 1234567); }, "1234567", "1234567"},
        {"plain negative", [] { return Format("{0}", -42); }, "-42", "-42"},
        {"N0 groups", [] { return Format("{0:N0}", 1234567); }, "1,234,567", "1.234.567"},
        {"n0 lower case", [] { return Format("{0:n0}", 50000); }, "50,000", "50.000"},
        {"N0 below a group", [] { return Format("{0:N0}", 999); }, "999", "999"},
        {"N0 zero", [] { return Format("{0:N0}", 0); }, "0", "0"},
        {"N0 half rounds away", [] { return Format("{0:N0}", 1500.5); }, "1,501", "1.501"},
        {"N0 negative half", [] { return Format("{0:N0}", -2.5); }, "-3", "-3"},
        {"N0 small half", [] { return Format("{0:N0}", 0.5f); }, "1", "1"},
        {"N0 rounds to zero", [] { return Format("{0:N0}", -0.4); }, "0", "0"},
        {"N0 carries into a group", [] { return Format("{0:N0}", 999999.5); }, "1,000,000",
         "1.000.000"},
        {"N2", [] { return Format("{0:N2}", 1234.5); }, "1,234.50", "1.234,50"},
        {"N2 on an int", [] { return Format("{0:N2}", -1234); }, "-1,234.00", "-1.234,00"},
        {"N defaults to two", [] { return Format("{0:N}", 0.125); }, "0.13", "0,13"},
        {"N2 of a written half", [] { return Format("{0:N2}", 2.675); }, "2.68", "2,68"},
        {"N1 of a float", [] { return Format("{0:N1}", 999.95f); }, "1,000.0", "1.000,0"},
        {"F2 has no groups", [] { return Format("{0:F2}", 1234.5); }, "1234.50", "1234,50"},
        {"F0", [] { return Format("{0:F0}", 2.5f); }, "3", "3"},
        {"F3 tiny", [] { return Format("{0:F3}", 0.0004); }, "0.000", "0,000"},
        {"D3", [] { return Format("{0:D3}", 7); }, "007", "007"},
        {"D3 negative", [] { return Format("{0:D3}", -7); }, "-007", "-007"},
        {"D3 wider value", [] { return Format("{0:D3}", 12345u); }, "12345", "12345"},
        {"lowest int64", [] { return Format("{0:N0}", std::numeric_limits<long long>::min()); },
         "-9,223,372,036,854,775,808", "-9.223.372.036.854.775.808"},
        {"highest uint64", [] { return Format("{0}", std::numeric_limits<uint64_t>::max()); },
         "18446744073709551615", "18446744073709551615"},
        {"dollar before", [] { return Format("${0:n0}", -1500); }, "$-1,500", "$-1.500"},
        {"plain half", [] { return Format("{0}", 0.5); }, "0.5", "0,5"},
        {"plain whole double", [] { return Format("{0}", 2.0); }, "2", "2"},
        {"plain float", [] { return Format("{0}", 1.25f); }, "1.25", "1,25"},
        {"float shortest", [] { return Format("{0}", 0.1f); }, "0.1", "0,1"},
        {"double shortest", [] { return Format("{0}", 0.1 + 0.2); }, "0.30000000000000004",
         "0,30000000000000004"},
        {"negative zero", [] { return Format("{0}", -0.0); }, "0", "0"},
        {"large double", [] { return Format("{0}", 1e14); }, "100000000000000", "100000000000000"},
        {"huge double", [] { return Format("{0}", -1.5e15); }, "-1.5E+15", "-1,5E+15"},
        {"small double", [] { return Format("{0}", 0.0001); }, "0.0001", "0,0001"},
        {"tiny double", [] { return Format("{0}", 1e-5); }, "1E-05", "1E-05"},
        {"huge float", [] { return Format("{0}", 3e38f); }, "3E+38", "3E+38"},
        {"N0 huge", [] { return Format("{0:N0}", 1e21); }, "1,000,000,000,000,000,000,000",
         "1.000.000.000.000.000.000.000"},
        {"NaN", [nan] { return Format("{0} {0:N2}", nan); }, "NaN NaN", "NaN NaN"},
        {"infinity", [inf] { return Format("{0} {1:N0}", inf, -inf); }, "Infinity -Infinity",
         "Infinity -Infinity"},
        {"FormatNumber", [] { return FormatNumber(50000, "N0"); }, "50,000", "50.000"},
        {"FormatNumber plain", [] { return FormatNumber(-0.75, ""); }, "-0.75", "-0,75"},
        {"FormatNumber unknown format", [] { return FormatNumber(3.5, "Q"); }, "3.5", "3,5"},
    };
    for (const CultureCase& c : cases) {
        Culture::SetCurrentForTesting(Culture::English());
        EXPECT_EQ(c.format(), c.english) << c.label;
        Culture::SetCurrentForTesting(Culture::Indonesian());
        EXPECT_EQ(c.format(), c.indonesian) << c.label;
    }
}

TEST_F(FormatTest, PlaceholdersPickArgumentsByIndex) {
    EXPECT_EQ(Format("{1}-{0}-{1}", "a", std::string("b")), "b-a-b");
    EXPECT_EQ(Format("no placeholders"), "no placeholders");
    EXPECT_EQ(Format(""), "");
    EXPECT_EQ(Format("[{0}]", ""), "[]");
    // The cast picks the const char* constructor, which turns null into empty text.
    EXPECT_EQ(Format("[{0}]", static_cast<const char*>(nullptr)), "[]");
    EXPECT_EQ(Format("{0}{1}", std::string_view("view"), 'c'), "viewc");
    EXPECT_EQ(Format("{0} {1}", true, false), "True False");
    EXPECT_EQ(Format("{0:N0}", "text"), "text");
    // Inserted text is not scanned again, so braces inside an argument stay as they are.
    EXPECT_EQ(Format("{0}", "caf\xC3\xA9 {1}"), "caf\xC3\xA9 {1}");
}

TEST_F(FormatTest, BracesAndBadPlaceholdersStayAsWritten) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Each pattern gets the single argument 7. In "{{{0}}}" the outer pairs are escapes around
    // {0}, giving {7}. In "{a{0}}" the first brace opens no valid placeholder, so it is kept and
    // reading goes on after it, giving {a7}. The index 12345678901 does not fit in 32 bits and
    // must not wrap round to a valid one.
    const Case cases[] = {
        {"{{0}}", "{0}"},
        {"{{{0}}}", "{7}"},
        {"}}", "}"},
        {"a } b", "a } b"},
        {"{1}", "{1}"},
        {"{12345678901}", "{12345678901}"},
        {"{0", "{0"},
        {"{0:N0", "{0:N0"},
        {"{", "{"},
        {"{}", "{}"},
        {"{x}", "{x}"},
        {"{-1}", "{-1}"},
        {"{ 0}", "{ 0}"},
        {"{0:Q}", "{0:Q}"},
        {"{0:N123}", "{0:N123}"},
        {"{0:#,##0}", "{0:#,##0}"},
        {"{0,}", "{0,}"},
        {"{a{0}}", "{a7}"},
        {"{0} {1} {0}", "7 {1} 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.pattern, 7), c.expected) << c.pattern;
    }
    // Without arguments Format passes an empty list, so even index 0 is missing.
    EXPECT_EQ(Format("{0}"), "{0}");
    EXPECT_EQ(Format("{0:D2}", 1.5), "{0:D2}");
    // D accepts a double that holds a whole number: 4.0 is padded to 04, while 1.5 leaves the
    // placeholder standing.
    EXPECT_EQ(Format("{0:D2}", 4.0), "04");
}

TEST_F(FormatTest, WidthPadsByCharacters) {
    EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
    EXPECT_EQ(Format("[{0,-5}]", 42), "[42   ]");
    EXPECT_EQ(Format("[{0,9:N1}]", 1234.56), "[  1,234.6]");
    EXPECT_EQ(Format("[{0,2}]", 12345), "[12345]");
    // The text has 3 characters in 5 bytes of UTF-8. Width 4 therefore adds one space; counting
    // bytes would add none.
    EXPECT_EQ(Format("[{0,4}]", "\xC3\xA9t\xC3\xA9"), "[ \xC3\xA9t\xC3\xA9]");
}

TEST_F(FormatTest, EnumsPrintTheirNameOrNumber) {
    EXPECT_EQ(Format("{0}/{1}", Gear::Low, Gear::High), "Low/High");
    EXPECT_EQ(Format("{0:D2}", Gear::High), "01");
    EXPECT_EQ(Format("{0}", Weather::Clear), "3");
}

TEST(CultureTest, LocaleNamePicksTheSeparators) {
    struct Case {
        const char* locale;
        char group;
        char decimal;
    };
    // Indonesian is recognised with or without a region and encoding. The match is case-sensitive,
    // as ID_id shows, and German gets the English separators like the other locales here.
    const Case cases[] = {
        {"id_ID.UTF-8", '.', ','},
        {"id", '.', ','},
        {"id_ID", '.', ','},
        {"en_US.UTF-8", ',', '.'},
        {"C", ',', '.'},
        {"POSIX", ',', '.'},
        {"", ',', '.'},
        {"de_DE", ',', '.'},
        {"ID_id", ',', '.'},
    };
    for (const Case& c : cases) {
        const Culture culture = Culture::ForLocale(c.locale);
        EXPECT_EQ(culture.group_separator, c.group) << c.locale;
        EXPECT_EQ(culture.decimal_separator, c.decimal) << c.locale;
    }
}

// Sets the locale variables for one test and puts back what was there.
class LocaleEnvironment {
  public:
    // Copies each value, because a later setenv may invalidate the pointer from getenv. An empty
    // optional marks a variable that was not set, so the destructor can remove it again.
    LocaleEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleEnvironment() {
        for (size_t i = 0; i < saved_.size(); ++i) {
            Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }
    static void Set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};

  private:
    // Parallel to kNames: entry i belongs to name i, which the destructor relies on.
    std::vector<std::optional<std::string>> saved_;
};

TEST(CultureTest, EnvironmentTakesTheFirstLocaleSet) {
    struct Case {
        const char* lc_all;
        const char* lc_numeric;
        const char* lang;
        char decimal;
    };
    // LC_ALL comes before LC_NUMERIC, and that before LANG. With en_US in LC_ALL the Indonesian
    // values behind it do not count, giving a point; id_ID in LC_NUMERIC beats en_US in LANG,
    // giving a comma.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, '.'},
        {nullptr, nullptr, "id_ID.UTF-8", ','},
        {nullptr, "id_ID.UTF-8", "en_US.UTF-8", ','},
        {"en_US.UTF-8", "id_ID.UTF-8", "id_ID.UTF-8", '.'},
        {"id", "en_US.UTF-8", nullptr, ','},
        {"", "", "id_ID.UTF-8", ','},
        {"", "C", "id_ID.UTF-8", '.'},
    };
    // Must exist before the first Set, so that it saves the real environment, and must outlive the
    // loop.
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        // All three are written in each round, since a null removes what the previous case left
        // behind.
        LocaleEnvironment::Set("LC_ALL", c.lc_all);
        LocaleEnvironment::Set("LC_NUMERIC", c.lc_numeric);
        LocaleEnvironment::Set("LANG", c.lang);
        const Culture culture = Culture::FromEnvironment();
        EXPECT_EQ(culture.decimal_separator, c.decimal)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_numeric ? c.lc_numeric : "-") << " "
            << (c.lang ? c.lang : "-");
        EXPECT_NE(culture.group_separator, culture.decimal_separator);
    }
}

TEST(CultureTest, OverrideReplacesAndRestoresTheCurrentCulture) {
    // A copy taken before the override, so the last checks compare with whatever culture the
    // process had, not with a fixed one.
    const Culture original = Culture::Current();
    Culture::SetCurrentForTesting(Culture::Indonesian());
    EXPECT_EQ(Culture::Current().decimal_separator, ',');
    EXPECT_EQ(Culture::Current().name, "id-ID");
    Culture::SetCurrentForTesting(std::nullopt);
    EXPECT_EQ(Culture::Current().name, original.name);
    EXPECT_EQ(Culture::Current().decimal_separator, original.decimal_separator);
}

}  // namespace
}  // namespace engine
