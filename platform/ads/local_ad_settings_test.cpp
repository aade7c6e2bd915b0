/*
 * Checks how the advert settings are gathered: from a complete section, from bad values, from the
 * environment over the project, and by way of the project file's loader. Where a value is refused,
 * the tests look at both ends of the rule: the warning names the setting, and the value stays at
 * its default. The log capture is made before the call under test, so that it sees the warnings.
 */
#include "platform/ads/local_ad_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/scene_loader.h"
#include "platform/scene/project_settings.h"

namespace engine {
namespace {

// Every value here differs from its default (10 against 50 ms, 4 against 5 s), so a key that was
// skipped would show.
TEST(LocalAdSettings, TheProjectsAdsSectionSetsEveryValue) {
    LocalAdSettings s;
    LogCapture log;
    EXPECT_TRUE(s.ApplyJson(R"({"initLatencyMs": 10, "loadLatencyMs": 300, "fill": false,
        "noFillError": "kosong", "showOutcome": "fail", "showError": "gagal",
        "countdownSeconds": 4, "headlessCloseSeconds": 0.5,
        "paid": {"micros": 7000, "currency": "IDR", "precision": "PublisherProvided"}})"));
    // An unknown or refused key would have left a warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(s.init_latency_ms, 10);
    EXPECT_EQ(s.load_latency_ms, 300);
    EXPECT_FALSE(s.fill);
    EXPECT_EQ(s.no_fill_error, "kosong");
    EXPECT_TRUE(s.show_fails);
    EXPECT_EQ(s.show_error, "gagal");
    EXPECT_FLOAT_EQ(s.countdown_seconds, 4);
    EXPECT_FLOAT_EQ(s.headless_close_seconds, 0.5f);
    EXPECT_EQ(s.paid.value_micros, 7000);
    EXPECT_EQ(s.paid.currency_code, "IDR");
    EXPECT_EQ(s.paid.precision, AdPrecision::PublisherProvided);
}

TEST(LocalAdSettings, ABadValueIsAWarningAndKeepsTheDefault) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // A wrong range, wrong types, unknown names, and two texts that give no object; those two
    // never reach a key, so their warning can name just the section. fill needs a JSON boolean, so
    // 1 is refused here although TRUCKGAME_ADS_FILL accepts it.
    const Case cases[] = {
        {R"({"loadLatencyMs": -5})", "ads.loadLatencyMs"},
        {R"({"loadLatencyMs": "fast"})", "ads.loadLatencyMs"},
        {R"({"fill": 1})", "ads.fill"},
        {R"({"showOutcome": "maybe"})", "ads.showOutcome"},
        {R"({"countdownSeconds": 1e9})", "ads.countdownSeconds"},
        {R"({"paid": {"precision": "Exact"}})", "ads.paid.precision"},
        {R"({"paid": 3})", "ads.paid"},
        {R"({"colour": "red"})", "ads.colour"},
        {R"([1, 2])", "ads"},
        {R"({"fill": )", "ads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // New for each case, so nothing carries over from the one before.
        LocalAdSettings s;
        LogCapture log;
        EXPECT_FALSE(s.ApplyJson(c.json));
        EXPECT_TRUE(log.HasContaining(LogLevel::Warning, c.fragment));
        // Compared with an untouched object, not with literals, so changing a default doesn't
        // break the test.
        const LocalAdSettings defaults;
        EXPECT_EQ(s.load_latency_ms, defaults.load_latency_ms);
        EXPECT_EQ(s.fill, defaults.fill);
        EXPECT_EQ(s.show_fails, defaults.show_fails);
        EXPECT_EQ(s.paid.precision, defaults.paid.precision);
    }
}

TEST(LocalAdSettings, TheEnvironmentGoesOverTheProject) {
    testing::ScopedEnv env({{"TRUCKGAME_ADS_FILL", "0"},
                            {"TRUCKGAME_ADS_LOAD_MS", "20"},
                            {"TRUCKGAME_ADS_SHOW", "fail"},
                            {"TRUCKGAME_ADS_CLOSE_SECONDS", "0.25"}});
    ProjectSettings project;
    // Both values contradict the environment's: true against 0 and 400 against 20. The results
    // show which source was applied last.
    project.sections["ads"] = R"({"fill": true, "loadLatencyMs": 400})";
    const LocalAdSettings s = LocalAdSettings::Read(project);
    EXPECT_FALSE(s.fill);
    EXPECT_EQ(s.load_latency_ms, 20);
    EXPECT_TRUE(s.show_fails);
    EXPECT_FLOAT_EQ(s.headless_close_seconds, 0.25f);
}

TEST(LocalAdSettings, ABadEnvironmentValueIsAWarning) {
    // The first matches none of the accepted words; the second is no JSON, so it reaches
    // ReadNumber as a text.
    testing::ScopedEnv env(
        {{"TRUCKGAME_ADS_FILL", "sometimes"}, {"TRUCKGAME_ADS_LOAD_MS", "soon"}});
    LogCapture log;
    // An empty project has no "ads" section, which leaves the environment as the one source of
    // warnings.
    const LocalAdSettings s = LocalAdSettings::Read(ProjectSettings{});
    EXPECT_TRUE(s.fill);
    EXPECT_EQ(s.load_latency_ms, LocalAdSettings{}.load_latency_ms);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "TRUCKGAME_ADS_FILL"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "TRUCKGAME_ADS_LOAD_MS"));
}

TEST(LocalAdSettings, TheProjectFileKeepsItsAdsSectionForTheAdvertLayer) {
    testing::TempFolder folder;
    const auto file = folder.path() / "project.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << R"({"scenes": ["A"], "ads": {"loadLatencyMs": 70}})";
    ProjectSettings project;
    LogCapture log;
    EXPECT_TRUE(LoadProjectSettings(file, project));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The loader has to put the section's text under "ads" in sections, where Read looks for it;
    // 70 instead of the default 200 proves that it arrived.
    EXPECT_EQ(LocalAdSettings::Read(project).load_latency_ms, 70);
}

}  // namespace
}  // namespace engine
