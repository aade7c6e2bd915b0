#include "driving/mobile_car_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "driving/controls_test_support.h"
#include "driving/toggle_gear.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;

// Screen points that must lie on the matching buttons of the DrivingButtons scene. When a button
// moves in the scene, its point has to move with it.
constexpr Vector2 kLeft{200, 200}, kRight{450, 200}, kBrake{1450, 200}, kThrottle{1700, 200},
    kHandbrake{1700, 450}, kReverse{1450, 450}, kGear{960, 900};

class DrivingButtonsTest : public controls_test::ControlsSceneTest {
  protected:
    void SetUp() override {
        ControlsSceneTest::SetUp();
        Load("DrivingButtons");
        truck = FindComponent<SimpleCarController_Mobile>("Truck");
        ASSERT_NE(truck, nullptr);
    }
    SimpleCarController_Mobile* truck = nullptr;
};

TEST_F(DrivingButtonsTest, ButtonsHeldAndReleasedSetAndClearTheControllersFlags) {
    using Truck = const SimpleCarController_Mobile&;
    const struct {
        const char* button;
        Vector2 at;
        std::function<bool(Truck)> held;
    } cases[] = {
        {"throttle", kThrottle, [](Truck t) { return t.throttle() == 1; }},
        {"brake", kBrake, [](Truck t) { return t.brakeHeld(); }},
        {"handbrake", kHandbrake, [](Truck t) { return t.handbrakeHeld(); }},
        // The steer buttons' flags turn the axis in the physics steps (5 per second).
        {"steer left", kLeft, [](Truck t) { return t.steerAxis() < -0.5f; }},
        {"steer right", kRight, [](Truck t) { return t.steerAxis() > 0.5f; }},
    };
    // Each case presses with a fresh contact number, so no press can be taken for a continuation
    // of the finger before it.
    int contact = 0;
    for (const auto& c : cases) {
        EXPECT_FALSE(c.held(*truck)) << c.button << " before the press";
        input.TouchDown(++contact, c.at);
        test.StepSeconds(0.25f);
        EXPECT_TRUE(c.held(*truck)) << c.button << " while held";
        // A button keeps its press until the finger lifts, wherever the finger has moved
        // meanwhile.
        input.TouchMove(contact, c.at + Vector2(300, 300));
        test.StepSeconds(0.1f);
        EXPECT_TRUE(c.held(*truck)) << c.button << " while the finger slides off";
        input.TouchUp(contact);
        // One second lets the steer axis get back to the centre: at the default return speed of 3
        // per second, full lock needs a third of a second.
        test.StepSeconds(1);
        EXPECT_FALSE(c.held(*truck)) << c.button << " after the release";
    }
}

TEST_F(DrivingButtonsTest, TheReverseButtonFlipsTheGearOncePerPress) {
    ASSERT_TRUE(truck->reverseIsToggle);
    // The gear starts forward, so the presses give reverse, forward, reverse. Lifting the finger
    // only re-arms the toggle and must leave the gear alone.
    const bool expected[] = {true, false, true};
    int contact = 0;
    for (bool reverse : expected) {
        input.TouchDown(++contact, kReverse);
        test.StepSeconds(0.5f);
        EXPECT_EQ(truck->reverseGear(), reverse) << "held";
        input.TouchUp(contact);
        test.Step();
        EXPECT_EQ(truck->reverseGear(), reverse) << "released";
    }
}

TEST_F(DrivingButtonsTest, ThrottleAndSteeringHeldByTwoFingersAtOnce) {
    input.TouchDown(1, kThrottle);
    input.TouchDown(2, kRight);
    test.StepSeconds(0.3f);
    EXPECT_EQ(truck->throttle(), 1);
    EXPECT_GT(truck->steerAxis(), 0.5f);
    // Only the steering finger lifts; the release must go to the button that this contact pressed,
    // not to the throttle.
    input.TouchUp(2);
    test.StepSeconds(1);
    EXPECT_EQ(truck->throttle(), 1) << "the other finger still holds the throttle";
    EXPECT_NEAR(truck->steerAxis(), 0, 1e-4);
    input.TouchUp(1);
    test.Step();
    EXPECT_EQ(truck->throttle(), 0);
}

TEST_F(DrivingButtonsTest, AButtonHiddenWhileHeldLetsGo) {
    input.TouchDown(1, kThrottle);
    input.TouchDown(2, kBrake);
    test.Step();
    ASSERT_EQ(truck->throttle(), 1);
    ASSERT_TRUE(truck->brakeHeld());
    // No step runs between hiding the canvas and the checks, so the release has to happen inside
    // the deactivation itself. Otherwise the truck would keep driving with no button left to let
    // go.
    Find("Canvas")->SetActive(false);
    EXPECT_EQ(truck->throttle(), 0);
    EXPECT_FALSE(truck->brakeHeld());
}

TEST_F(DrivingButtonsTest, TheGearButtonSwapsItsFaces) {
    GameObject* drive = Find("Drive");
    GameObject* reverse = Find("Gear")->transform()->Find("Reverse")->gameObject();
    for (bool a_shown : {false, true, false}) {
        Tap(kGear);
        EXPECT_EQ(drive->ActiveSelf(), a_shown);
        EXPECT_EQ(reverse->ActiveSelf(), !a_shown);
    }
    EXPECT_FALSE(truck->reverseGear()) << "the faces do not change the gear";
}

using MobileCarInputTest = controls_test::ControlsTest;

TEST_F(MobileCarInputTest, TheThrottleSentIsClampedByTheController) {
    auto* buttons = world().CreateObject("Input")->AddComponent<MobileCarInput>();
    buttons->controller = truck;
    const struct {
        float whileHeld, stored;
    } cases[] = {{1.5f, 1}, {-0.2f, 0}, {0.4f, 0.4f}, {1, 1}};
    for (const auto& c : cases) {
        buttons->throttleValueWhileHeld = c.whileHeld;
        buttons->ThrottleDown();
        EXPECT_FLOAT_EQ(truck->throttle(), c.stored) << c.whileHeld;
        // The release sends 0 whatever value is configured for the hold.
        buttons->ThrottleUp();
        EXPECT_EQ(truck->throttle(), 0);
    }
}

TEST_F(MobileCarInputTest, ReverseDownTwiceWithoutUpFlipsTheGearOnce) {
    auto* buttons = world().CreateObject("Input")->AddComponent<MobileCarInput>();
    buttons->controller = truck;
    // The second press finds the latch still set and is ignored. The release clears it, so the
    // third call flips the gear back to forward.
    buttons->ReverseDown();
    buttons->ReverseDown();
    EXPECT_TRUE(truck->reverseGear());
    buttons->ReverseUp();
    buttons->ReverseDown();
    EXPECT_FALSE(truck->reverseGear());
}

TEST_F(MobileCarInputTest, WithoutALiveControllerEveryHandlerDoesNothing) {
    using Handler = void (MobileCarInput::*)();
    const Handler handlers[] = {
        &MobileCarInput::ThrottleDown,   &MobileCarInput::ThrottleUp,
        &MobileCarInput::BrakeDown,      &MobileCarInput::BrakeUp,
        &MobileCarInput::HandbrakeDown,  &MobileCarInput::HandbrakeUp,
        &MobileCarInput::ReverseDown,    &MobileCarInput::ReverseUp,
        &MobileCarInput::SteerLeftDown,  &MobileCarInput::SteerLeftUp,
        &MobileCarInput::SteerRightDown, &MobileCarInput::SteerRightUp,
    };
    auto* buttons = world().CreateObject("Input")->AddComponent<MobileCarInput>();
    // Capturing starts before the first call, so a complaint from either round of handlers would
    // be counted.
    engine::LogCapture log;
    for (const Handler h : handlers)
        (buttons->*h)();  // before the truck is spawned
    buttons->controller = truck;
    // The reference was set and its target is now destroyed, which the handlers must treat like a
    // reference that was never set.
    engine::Destroy(truck->gameObject());
    for (const Handler h : handlers)
        (buttons->*h)();  // after it is gone
    Frame();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(MobileCarInputTest, ToggleGearWithAFaceMissingSwapsTheOther) {
    GameObject* a = world().CreateObject("A");
    auto* gear = world().CreateObject("Gear")->AddComponent<ToggleGear>();
    gear->objectA = a;
    gear->Toggle();
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_FALSE(gear->aActive());
    gear->Toggle();
    EXPECT_TRUE(a->ActiveSelf());
}

}  // namespace
}  // namespace game
