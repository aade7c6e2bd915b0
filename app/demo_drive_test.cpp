#include "app/demo_drive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/hud_test_scene.h"
#include "platform/core/math.h"

namespace game {
namespace {

using Stage = DemoDrive::Stage;

TEST(DemoDriveStages, FollowTheClock) {
    struct Case {
        float seconds;
        Stage stage;
    };
    // Taken just below and right on each limit, then past the end of the run, where the brake
    // stays on.
    for (const Case k : {Case{0, Stage::Throttle}, Case{3.99f, Stage::Throttle},
                         Case{4, Stage::Turn}, Case{6.99f, Stage::Turn}, Case{7, Stage::Brake},
                         Case{10, Stage::Brake}, Case{60, Stage::Brake}}) {
        SCOPED_TRACE(k.seconds);
        EXPECT_EQ(DemoDrive::StageAt(k.seconds), k.stage);
    }
}

class DemoDriveTest : public hud_test::HudSceneTest {
  protected:
    // Degrees turned right since the start, -180..180.
    float Turned() const {
        return engine::math::DeltaAngle(start_heading, truck->transform()->EulerAngles().y);
    }
    float start_heading = 0;
};

// The interface starts in wheel mode, whose wheel sends its centred axis every frame.
TEST_F(DemoDriveTest, DrivesForwardTurnsRightAndStops) {
    Load();
    DemoDrive drive(test.engine(), "HudDrive");
    start_heading = truck->transform()->EulerAngles().y;
    test.StepSeconds(DemoDrive::kTurnStart);
    EXPECT_EQ(drive.controller(), truck);
    EXPECT_GT(ForwardSpeed(), 3);
    EXPECT_NEAR(Turned(), 0, 2);

    test.StepSeconds(DemoDrive::kBrakeStart - DemoDrive::kTurnStart);
    // Turned to the right, still rolling.
    EXPECT_GT(Turned(), 15);
    EXPECT_GT(ForwardSpeed(), 1);

    test.StepSeconds(DemoDrive::kSeconds - DemoDrive::kBrakeStart);
    EXPECT_LT(std::abs(ForwardSpeed()), 0.3f);
    EXPECT_TRUE(truck->brakeHeld());
    EXPECT_NEAR(drive.elapsed(), DemoDrive::kSeconds, 0.05f);
}

TEST_F(DemoDriveTest, LetsGoOfTheTruckWhenItEnds) {
    Load();
    std::optional<DemoDrive> drive(std::in_place, test.engine(), "HudDrive");
    test.StepSeconds(1);
    EXPECT_EQ(truck->throttle(), 1);
    drive.reset();
    EXPECT_EQ(truck->throttle(), 0);
    test.StepSeconds(1);
    EXPECT_EQ(truck->throttle(), 0);
    EXPECT_FALSE(truck->brakeHeld());
}

// The start scene comes in behind the loading overlay, a good while after the first frame.
TEST_F(DemoDriveTest, WaitsForItsSceneWithoutAWarningThenDrivesItsTruck) {
    engine::LogCapture log;
    DemoDrive drive(test.engine(), "HudDrive");
    test.StepSeconds(3);
    EXPECT_EQ(drive.elapsed(), 0) << "the clock waits for the scene";
    Load();
    test.StepSeconds(1);
    EXPECT_EQ(drive.controller(), truck);
    EXPECT_EQ(truck->throttle(), 1);
    EXPECT_NEAR(drive.elapsed(), 1, 0.05f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST(DemoDriveWithoutTruck, WarnsOnceInItsSceneOnlyAndGoesOn) {
    engine::TestEngine test;
    engine::LogCapture log;
    DemoDrive drive(test.engine(), "Empty");
    test.world().ReplaceActiveScene("Elsewhere", -1);
    test.StepSeconds(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << "another scene is no reason to warn";
    test.world().ReplaceActiveScene("Empty", -1);
    test.StepSeconds(3);
    EXPECT_EQ(drive.controller(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.HasContaining(engine::LogLevel::Warning, "No truck"));
}

}  // namespace
}  // namespace game
