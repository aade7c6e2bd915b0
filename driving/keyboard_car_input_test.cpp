#include "driving/keyboard_car_input.h"

#include <gtest/gtest.h>

#include "driving/controls_test_support.h"

namespace game {
namespace {

using engine::KeyCode;

class KeyboardCarInputTest : public controls_test::ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        keys = world().CreateObject("Keyboard")->AddComponent<KeyboardCarInput>();
        keys->controller = truck;
        // Off by default, and without it Update returns at once.
        keys->enableOnAndroid = true;
    }
    KeyboardCarInput* keys = nullptr;
};

TEST_F(KeyboardCarInputTest, SteeringMovesTowardsTheKeysAtSteerLerp) {
    input.PressKey(KeyCode::D);
    Frame(3);
    EXPECT_NEAR(keys->smoothedSteer(), 0.5f, 1e-5) << "10 x 3/60";
    EXPECT_NEAR(truck->steerAxis(), 0.5f, 1e-5);
    Frame(3);
    EXPECT_FLOAT_EQ(keys->smoothedSteer(), 1);
    Frame(3);
    EXPECT_FLOAT_EQ(keys->smoothedSteer(), 1) << "lands on the target";
    input.ReleaseKey(KeyCode::D);
    // Six frames at 1/6 each bring the axis from 1 back to 0, the same rate as on the way out.
    Frame(6);
    EXPECT_FLOAT_EQ(keys->smoothedSteer(), 0);
}

TEST_F(KeyboardCarInputTest, SteeringTargetOfTheKeysHeld) {
    const struct {
        bool left, right;
        float target;
    } cases[] = {{false, false, 0}, {true, false, -1}, {false, true, 1}, {true, true, 0}};
    for (const auto& c : cases) {
        if (c.left)
            input.PressKey(KeyCode::A);
        if (c.right)
            input.PressKey(KeyCode::D);
        // Half a second allows a travel of 5, far more than the 1 needed, so the axis has settled
        // on its target.
        Frame(30);
        EXPECT_FLOAT_EQ(keys->smoothedSteer(), c.target) << c.left << c.right;
        EXPECT_FLOAT_EQ(truck->steerAxis(), c.target) << c.left << c.right;
        input.ReleaseKey(KeyCode::A);
        input.ReleaseKey(KeyCode::D);
        // Lets the axis return to zero, so that each case starts from the centre.
        Frame(30);
    }
}

TEST_F(KeyboardCarInputTest, EveryInputOfTheControllerFollowsTheKeysEachFrame) {
    input.PressKey(KeyCode::W);
    input.PressKey(KeyCode::S);
    input.PressKey(KeyCode::Space);
    Frame(3);
    EXPECT_NEAR(keys->smoothedThrottle(), 0.6f, 1e-5) << "12 x 3/60";
    EXPECT_NEAR(truck->throttle(), 0.6f, 1e-5);
    EXPECT_TRUE(truck->brakeHeld());
    EXPECT_TRUE(truck->handbrakeHeld());
    // Six frames would add up to 1.2, but the ramp stops at its target of 1.
    Frame(3);
    EXPECT_FLOAT_EQ(truck->throttle(), 1);

    // The on-screen controls have no lasting effect.
    truck->SetBrake(false);
    // This changes only the controller's value; the component's own throttle stays at 1 and is
    // sent again next frame without a new ramp.
    truck->SetThrottle(0);
    Frame();
    EXPECT_TRUE(truck->brakeHeld());
    EXPECT_FLOAT_EQ(truck->throttle(), 1);

    input.ReleaseKey(KeyCode::W);
    input.ReleaseKey(KeyCode::S);
    input.ReleaseKey(KeyCode::Space);
    // One frame takes 12/60 = 0.2 off the throttle, leaving 0.8, whereas the brakes drop at once
    // because they are not smoothed.
    Frame();
    EXPECT_FALSE(truck->brakeHeld());
    EXPECT_FALSE(truck->handbrakeHeld());
    EXPECT_NEAR(truck->throttle(), 0.8f, 1e-5);
}

TEST_F(KeyboardCarInputTest, HoldingReverseFlipsTheGearOnce) {
    input.PressKey(KeyCode::R);
    // SetReverse(true) arrives on each of these 20 frames, yet the gear must change only on the
    // first.
    Frame(20);
    EXPECT_TRUE(truck->reverseGear());
    input.ReleaseKey(KeyCode::R);
    // The controller has to see the key up for a frame, or the second press would count as the
    // same hold.
    Frame();
    input.PressKey(KeyCode::R);
    Frame(5);
    EXPECT_FALSE(truck->reverseGear());
}

TEST_F(KeyboardCarInputTest, SwitchedOffOrWithoutAControllerItDoesNothing) {
    const struct {
        const char* what;
        bool enableOnAndroid;
        bool controller;
    } cases[] = {{"enableOnAndroid false", false, true}, {"no controller", true, false}};
    for (const auto& c : cases) {
        keys->enableOnAndroid = c.enableOnAndroid;
        keys->controller = c.controller ? truck : nullptr;
        // A value that neither the keys nor the centre would give, so any write by the component
        // shows up.
        truck->SetSteerAxis(0.3f);
        truck->SetBrake(false);
        truck->SteeringWheelHold(true);  // keeps the axis where it is
        for (KeyCode k : {KeyCode::W, KeyCode::S, KeyCode::D, KeyCode::Space, KeyCode::R})
            input.PressKey(k);
        Frame(10);
        EXPECT_FLOAT_EQ(truck->steerAxis(), 0.3f) << c.what;
        EXPECT_EQ(truck->throttle(), 0) << c.what;
        EXPECT_FALSE(truck->brakeHeld()) << c.what;
        EXPECT_FALSE(truck->reverseGear()) << c.what;
        // D is held, so a zero here shows that the smoothing did not run either.
        EXPECT_EQ(keys->smoothedSteer(), 0) << c.what;
        for (KeyCode k : {KeyCode::W, KeyCode::S, KeyCode::D, KeyCode::Space, KeyCode::R})
            input.ReleaseKey(k);
        Frame();
    }
}

TEST_F(KeyboardCarInputTest, ItClearsTheWheelsHoldFlag) {
    truck->SteeringWheelHold(true);
    truck->SetSteerAxis(0.5f);
    Frame();  // the keyboard sends its axis (0) and lets go of the hold
    keys->SetEnabled(false);
    truck->SetSteerAxis(0.5f);
    Frame(10);
    EXPECT_LT(truck->steerAxis(), 0.5f) << "the controller pulls the axis back once nothing holds";
}

}  // namespace
}  // namespace game
