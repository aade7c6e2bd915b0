#include "platform/render/quality_settings.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"

namespace engine {
namespace {

// Covers the optional parts: level 0 writes anti-aliasing as 0, the last two levels leave the
// factor out, and the default is not the first level.
constexpr const char* kFourLevels = R"({
  "levels": [
    {"name": "Rendah", "antiAliasing": 0, "resolutionScalingFixedDPIFactor": 0.6},
    {"name": "Sedang", "antiAliasing": 1, "resolutionScalingFixedDPIFactor": 0.8},
    {"name": "Tinggi", "antiAliasing": 2},
    {"name": "Sangat Tinggi", "antiAliasing": 4}
  ],
  "defaultLevel": 1,
  "targetDpi": 120
})";

class QualitySettingsTest : public ::testing::Test {
  protected:
    // Stores the text as the project's section before reading, because QualitySettings takes it
    // from the project. The reference returned is the same object on each call.
    QualitySettings& Read(const std::string& section) {
        QualitySettings& q = te_.engine().GetService<QualitySettings>();
        te_.project().sections["quality"] = section;
        q.Read(te_.project());
        return q;
    }
    TestEngine te_;
    LogCapture log_;
};

TEST_F(QualitySettingsTest, WithoutASectionThereIsOneDefaultLevel) {
    QualitySettings& q = te_.engine().GetService<QualitySettings>();
    EXPECT_EQ(q.names(), std::vector<std::string>{"Default"});
    EXPECT_EQ(q.current(), 0);
    EXPECT_EQ(q.AntiAliasing(), 1);
    EXPECT_FLOAT_EQ(q.factor(), 1);
    EXPECT_EQ(QualitySettings::Current(), &q);
}

TEST_F(QualitySettingsTest, LevelsComeFromTheProjectInItsOrder) {
    QualitySettings& q = Read(kFourLevels);
    EXPECT_EQ(q.names(), (std::vector<std::string>{"Rendah", "Sedang", "Tinggi", "Sangat Tinggi"}));
    EXPECT_EQ(q.current(), 1);
    EXPECT_FLOAT_EQ(q.factor(), 0.8f);
    EXPECT_FLOAT_EQ(q.TargetDpi(), 120);
    EXPECT_EQ(q.levels()[0].antiAliasing, 1);  // 0 means none
    EXPECT_FLOAT_EQ(q.levels()[2].resolutionScalingFixedDPIFactor, 1);
    EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
}

TEST_F(QualitySettingsTest, CostlyChangesFollowAtOnceOnlyWhenAsked) {
    QualitySettings& q = Read(kFourLevels);
    q.SetLevel(3, false);
    EXPECT_EQ(q.current(), 3);
    EXPECT_EQ(q.AntiAliasing(), 1);
    q.SetLevel(3, true);
    EXPECT_EQ(q.AntiAliasing(), 4);
}

TEST_F(QualitySettingsTest, ALevelOutOfRangeIsClampedWithAWarning) {
    QualitySettings& q = Read(kFourLevels);
    q.SetLevel(7, true);
    EXPECT_EQ(q.current(), 3);
    q.SetLevel(-2, true);
    EXPECT_EQ(q.current(), 0);
    EXPECT_EQ(log_.Lines(LogLevel::Warning).size(), 2u);
}

TEST_F(QualitySettingsTest, TheFactorIsTheCurrentLevelsAndStaysFinite) {
    QualitySettings& q = Read(kFourLevels);
    q.SetFactor(0.5f);
    EXPECT_FLOAT_EQ(q.factor(), 0.5f);
    q.SetLevel(0, true);
    EXPECT_FLOAT_EQ(q.factor(), 0.6f);
    q.SetLevel(1, true);
    EXPECT_FLOAT_EQ(q.factor(), 0.5f);
    q.SetFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(q.factor(), 0.5f);
    q.SetFactor(-3);
    EXPECT_GT(q.factor(), 0);
}

TEST_F(QualitySettingsTest, RenderScaleFollowsTheTargetDpiAndNeverExceedsOne) {
    QualitySettings& q = Read(kFourLevels);  // target 120 dpi, factor 0.8
    struct Case {
        // 120 x 0.8 = 96 is divided by the screen DPI: 96 / 240 = 0.4, while 96 / 60 = 1.6 is cut
        // to 1. 0 and -5 count as 120 and give 0.8.
        float dpi, scale;
    } cases[] = {{0, 0.8f}, {120, 0.8f}, {240, 0.4f}, {60, 1}, {-5, 0.8f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(q.RenderScale(c.dpi), c.scale) << "at " << c.dpi << " dpi";
}

TEST_F(QualitySettingsTest, BadValuesAreRefusedAndTheRestRead) {
    QualitySettings& q = Read(R"({
      "levels": [{"name": "A", "antiAliasing": 3}, {"antiAliasing": 2},
                 {"name": "B", "resolutionScalingFixedDPIFactor": "x"}, 5],
      "defaultLevel": 9, "targetDpi": -1, "shadows": true})");
    EXPECT_EQ(q.names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(q.levels()[0].antiAliasing, 1);
    EXPECT_FLOAT_EQ(q.levels()[1].resolutionScalingFixedDPIFactor, 1);
    EXPECT_EQ(q.current(), 0);
    EXPECT_FLOAT_EQ(q.TargetDpi(), 96);
    EXPECT_EQ(log_.Lines(LogLevel::Warning).size(), 7u);
}

TEST_F(QualitySettingsTest, NoValidLevelKeepsTheDefaultOne) {
    QualitySettings& q = Read(R"({"levels": []})");
    EXPECT_EQ(q.count(), 1);
    // Valid JSON that is not an object: the section is passed over whole and the reset at the
    // start of Read leaves the default level.
    Read("[1, 2]");
    EXPECT_EQ(q.names(), std::vector<std::string>{"Default"});
}

}  // namespace
}  // namespace engine
