#include "driving/steering_wheel_ui_polar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "driving/controls_test_support.h"

namespace game {
namespace {

using engine::Vector2;

// The wheel: 300 px square, centred at (360, 240) on screen.
class SteeringWheelUIPolarTest : public controls_test::ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        wheel = MakeRect("Wheel", canvas, {-600, -300}, {300, 300})
                    ->AddComponent<SteeringWheelUI_Polar>();
        wheel->controller = truck;
        Frame();
    }
    static Vector2 Around(float degrees, float radius = 100) {
        const float r = degrees * engine::math::kDeg2Rad;
        return kPivot + radius * Vector2(std::cos(r), std::sin(r));
    }
    static engine::PointerEventData PointerAt(Vector2 position) {
        engine::PointerEventData e;
        e.position = position;
        return e;
    }
    void Press(Vector2 at) {
        auto e = PointerAt(at);
        wheel->OnPointerDown(e);
    }
    void Press(float degrees) { Press(Around(degrees)); }
    void DragTo(float degrees) {
        auto e = PointerAt(Around(degrees));
        wheel->OnDrag(e);
    }
    void Lift() {
        auto e = PointerAt({0, 0});
        wheel->OnPointerUp(e);
    }
    float ShownZ() const {
        return wheel->GetComponent<engine::RectTransform>()->LocalEulerAngles().z;
    }

    static constexpr Vector2 kPivot{360, 240};
    SteeringWheelUI_Polar* wheel = nullptr;
};

TEST_F(SteeringWheelUIPolarTest, ACounterClockwiseFingerTurnsThePictureClockwiseAndSteers) {
    EXPECT_EQ(wheel->pivotOnScreen(), kPivot);
    truck->buttonSteerReturnSpeed = 0;  // the controller's own pull back to the centre
    input.TouchDown(1, Around(0));
    Frame();
    EXPECT_TRUE(wheel->IsHeld());
    input.TouchMove(1, Around(30));
    Frame();
    EXPECT_NEAR(wheel->output(), 25.5f, 1e-3) << "30 less the smoothing share";
    EXPECT_NEAR(wheel->visual(), 25.5f, 1e-3);
    EXPECT_NEAR(truck->steerAxis(), 25.5f / 120, 1e-5);
    EXPECT_NEAR(ShownZ(), 360 - 25.5f, 1e-3);

    input.TouchUp(1);
    // Five frames take off 25 of the 25.5 degrees. The next would pass zero, but MoveTowards stops
    // on it, hence the exact comparisons below.
    Frame(5);  // 300 degrees a second of game time
    EXPECT_NEAR(wheel->output(), 0.5f, 1e-3);
    EXPECT_NEAR(truck->steerAxis(), 0.5f / 120, 1e-5);
    Frame();
    EXPECT_EQ(wheel->output(), 0);
    EXPECT_EQ(wheel->visual(), 0);
    EXPECT_EQ(truck->steerAxis(), 0);
}

TEST_F(SteeringWheelUIPolarTest, SmallStepsFromRestFallIntoTheDeadZone) {
    // A step of 2 with 0.15 dropped is 1.7, under the dead zone of 2, while 3 leaves 2.55.
    // Smoothing is clamped to 0..1, so -1 keeps the whole step and 2 drops all of it.
    const struct {
        float smoothing, step, angle;
    } cases[] = {
        {0.15f, 2, 0},   {0.15f, 3, 2.55f}, {0.15f, -3, -2.55f}, {0, 1.9f, 0},
        {0, 2.5f, 2.5f}, {1, 90, 0},        {-1, 3, 3},          {2, 30, 0},
    };
    for (const auto& c : cases) {
        wheel->smoothing = c.smoothing;
        Press(0);
        DragTo(c.step);
        EXPECT_NEAR(wheel->output(), c.angle, 1e-3) << c.smoothing << ", " << c.step;
        EXPECT_NEAR(wheel->visual(), c.angle, 1e-3) << c.smoothing << ", " << c.step;
        Lift();
        // Ten frames undo up to 50 degrees, so the next case starts from the centre.
        Frame(10);
    }
}

TEST_F(SteeringWheelUIPolarTest, PressedOnItsPivotTheAngleKeepsThePreviousValue) {
    wheel->smoothing = 0;
    Press(45);
    Lift();
    // This press has no direction, so the 45 from the first press stays as the reference and the
    // drag to 55 counts as 10.
    Press(kPivot);
    DragTo(55);
    EXPECT_NEAR(wheel->output(), 10, 1e-3) << "no jump of 55 degrees";
}

TEST_F(SteeringWheelUIPolarTest, ThePictureAndTheOutputHaveTheirOwnLimits) {
    wheel->smoothing = 0;
    wheel->maxVisualDegrees = 30;
    wheel->maxOutputDegrees = 60;
    Press(0);
    // The first 45 degrees already stop the picture at 30, while the output goes on to 60 with the
    // second.
    DragTo(45);
    DragTo(90);
    EXPECT_FLOAT_EQ(wheel->visual(), 30);
    EXPECT_FLOAT_EQ(wheel->output(), 60);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 1);
    Lift();
    Frame(3);  // 15 degrees back each
    EXPECT_NEAR(wheel->visual(), 15, 1e-3);
    EXPECT_NEAR(wheel->output(), 45, 1e-3);
    Press(0);
    EXPECT_FLOAT_EQ(wheel->visual(), 30) << "the picture catches up with the output on a press";

    wheel->maxOutputDegrees = 0.5f;
    // With the default dead zone the output of 0.5 would be set to zero before it was sent.
    wheel->deadzoneDegrees = 0;
    DragTo(10);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0.5f) << "divided by at least 1";
}

TEST_F(SteeringWheelUIPolarTest, ItSpringsBackInGameTimeOnly) {
    Press(0);
    DragTo(40);
    Lift();
    const float start = wheel->output();
    engine::Time::SetTimeScale(0);
    Frame(30);
    EXPECT_FLOAT_EQ(wheel->output(), start);
    engine::Time::SetTimeScale(1);
    Frame(30);
    EXPECT_EQ(wheel->output(), 0);
}

TEST_F(SteeringWheelUIPolarTest, HeldStillTheControllerPullsTheAxisBack) {
    wheel->smoothing = 0;
    Press(0);
    DragTo(60);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0.5f);
    Seconds(0.1f);
    EXPECT_LT(truck->steerAxis(), 0.5f) << "the wheel never says it is held";
    // The finger has not moved, so the step is 0, but OnDrag still sends 60 / 120.
    DragTo(60);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0.5f) << "the next drag writes the output again";
}

TEST_F(SteeringWheelUIPolarTest, ATouchAreaGivesThePivot) {
    auto* area = MakeRect("Area", canvas, {100, 100}, {200, 100}, false)
                     ->GetComponent<engine::RectTransform>();
    wheel->touchArea = area;
    Press(0);
    // Offsets count from the screen centre (960, 540), so an area at {100, 100} has its centre at
    // (1060, 640).
    EXPECT_EQ(wheel->pivotOnScreen(), Vector2(1060, 640));
}

TEST_F(SteeringWheelUIPolarTest, SwitchedOffWhileHeldItLetsGo) {
    Press(0);
    DragTo(30);
    wheel->SetEnabled(false);
    EXPECT_FALSE(wheel->IsHeld());
    wheel->SetEnabled(true);
    Frame(10);
    EXPECT_EQ(wheel->output(), 0);
}

}  // namespace
}  // namespace game
