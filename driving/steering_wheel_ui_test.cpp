#include "driving/steering_wheel_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "driving/controls_test_support.h"
#include "platform/core/log.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;

// The wheel: 300 px square, its pivot at (360, 240) on screen.
class SteeringWheelUITest : public controls_test::ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        panel = MakeRect("WheelPanel", canvas, {-600, -300}, {300, 300}, false);
        wheel = MakeRect("Wheel", panel, {0, 0}, {300, 300})->AddComponent<SteeringWheelUI>();
        wheel->controller = truck;
        Frame();
    }
    // A screen point 100 px from the pivot at `degrees` (0 right, counter-clockwise).
    static Vector2 Around(float degrees, float radius = 100) {
        const float r = degrees * engine::math::kDeg2Rad;
        return kPivot + radius * Vector2(std::cos(r), std::sin(r));
    }
    static engine::PointerEventData PointerAt(Vector2 position) {
        engine::PointerEventData e;
        e.position = position;
        return e;
    }
    // Handlers called directly, for the arithmetic.
    void Press(float degrees) {
        auto e = PointerAt(Around(degrees));
        wheel->OnPointerDown(e);
    }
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
    GameObject* panel = nullptr;
    SteeringWheelUI* wheel = nullptr;
};

TEST_F(SteeringWheelUITest, AFingerDraggedAroundTheWheelSteersAndItSpringsBackWhenLifted) {
    input.TouchDown(1, Around(90));
    Frame();
    EXPECT_TRUE(wheel->IsHeld());
    input.TouchMove(1, Around(0));  // a quarter turn clockwise
    Frame();
    // The target takes the whole quarter turn in one event, while the shown angle covers 1 -
    // exp(-0.2) of it in the first frame, about 16.3 degrees.
    EXPECT_FLOAT_EQ(wheel->targetAngle(), 90);
    EXPECT_NEAR(wheel->angle(), 90 * (1 - std::exp(-12.0f / 60)), 1e-3) << "about 0.18 a frame";
    // After another second only about exp(-12) of the gap is left, far below the tolerance.
    Seconds(1);
    EXPECT_NEAR(wheel->angle(), 90, 0.01);
    EXPECT_NEAR(truck->steerAxis(), 90.0f / 160, 1e-4);
    EXPECT_NEAR(ShownZ(), 270, 0.01) << "turned clockwise on screen";

    // A second quarter turn would make 180, beyond the limit of 160.
    input.TouchMove(1, Around(-90));
    Frame();
    EXPECT_FLOAT_EQ(wheel->targetAngle(), 160) << "stopped at the limit";
    Seconds(1);
    EXPECT_NEAR(truck->steerAxis(), 1, 1e-3);

    input.TouchUp(1);
    Frame();
    EXPECT_FALSE(wheel->IsHeld());
    std::vector<float> axes;
    // From 160 degrees the way back takes 0.64 s, or 38.4 frames, so 45 frames reach the centre
    // with some to spare.
    for (int i = 0; i < 45; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(truck->steerAxis(), wheel->angle() / 160) << "sent every frame";
        axes.push_back(truck->steerAxis());
    }
    // The axis may rest but must not rise again on its way to the centre.
    for (size_t i = 1; i < axes.size(); ++i)
        EXPECT_LE(axes[i], axes[i - 1]);
    EXPECT_EQ(wheel->angle(), 0);
    EXPECT_EQ(truck->steerAxis(), 0);
}

TEST_F(SteeringWheelUITest, ReleasedAtTheLimitItIsCentredAfter064SecondsOfRealTime) {
    for (float scale : {1.0f, 0.0f}) {
        engine::Time::SetTimeScale(1);
        Press(90);
        DragTo(0);
        DragTo(-90);
        Seconds(2);
        ASSERT_NEAR(wheel->angle(), 160, 0.01);
        engine::Time::SetTimeScale(scale);  // 0: photo mode
        Lift();
        Frame(38);  // 0.633 s
        EXPECT_NEAR(wheel->angle(), 160 - 250 * 38 / 60.0f, 0.01) << "time scale " << scale;
        EXPECT_NEAR(truck->steerAxis(), wheel->angle() / 160, 1e-5);
        Frame();  // 0.65 s
        EXPECT_EQ(wheel->angle(), 0) << "time scale " << scale;
        EXPECT_EQ(truck->steerAxis(), 0);
    }
}

TEST_F(SteeringWheelUITest, TheDragStepIsTheShortWayRoundWithClockwisePositive) {
    const struct {
        float from, to;
        bool invert;
        float target;
    } cases[] = {
        {170, -170, false, -20},  // counter-clockwise across the seam
        {-170, 170, false, 20},  {90, 0, false, 90},   {0, 90, false, -90},
        {90, 0, true, -90},      {10, -10, true, -20},
    };
    for (const auto& c : cases) {
        wheel->invert = c.invert;
        Press(c.from);
        // A press starts the target from the shown angle, so the difference measured below belongs
        // to this drag alone.
        ASSERT_EQ(wheel->targetAngle(), wheel->angle());
        const float start = wheel->targetAngle();
        DragTo(c.to);
        EXPECT_NEAR(wheel->targetAngle() - start, c.target, 1e-3) << c.from << " -> " << c.to;
        Lift();
        // 1.5 s is enough for 375 degrees, more than the limit, so every case starts centred and
        // none is cut short.
        Seconds(1.5f);
    }
}

TEST_F(SteeringWheelUITest, TheTargetStopsAtTheLimitAndComesBackAtOnce) {
    Press(90);
    // Five clockwise quarter turns, 450 degrees in all; the step from -180 to 90 is one of them,
    // taken across the seam.
    for (float a : {0.0f, -90.0f, -180.0f, 90.0f, 0.0f})
        DragTo(a);
    EXPECT_FLOAT_EQ(wheel->targetAngle(), 160);
    // Going back 30 degrees gives 160 - 30. Had the 450 been kept, the target would still be at
    // the limit.
    DragTo(30);
    EXPECT_FLOAT_EQ(wheel->targetAngle(), 130) << "the overshoot is not remembered";
}

TEST_F(SteeringWheelUITest, TouchedWhileSpringingBackItStopsWhereItIs) {
    Press(90);
    DragTo(0);
    DragTo(-90);
    Seconds(2);
    Lift();
    Frame(12);  // 0.2 s: 50 degrees back
    const float now = wheel->angle();
    EXPECT_NEAR(now, 110, 0.01);
    // The press makes the current 110 degrees the new target. With the old target of 160 kept, the
    // wheel would wind up again under a finger that does not move.
    Press(45);
    EXPECT_EQ(wheel->targetAngle(), now);
    Seconds(0.5f);
    EXPECT_NEAR(wheel->angle(), now, 1e-3);
}

TEST_F(SteeringWheelUITest, WithNoLimitTheAngleAddsUpAndNoAxisIsSent) {
    wheel->maxWheelDegrees = 0;
    // A value the wheel would not produce by itself here, so finding it unchanged at the end shows
    // that nothing was sent. It also relies on the hold, which stops the controller's own pull to
    // the centre.
    truck->SetSteerAxis(0.3f);
    Press(90);
    // Six clockwise quarter turns make 540, which shows that the target is not wrapped at a full
    // turn.
    for (float a : {0.0f, -90.0f, -180.0f, 90.0f, 0.0f, -90.0f})
        DragTo(a);
    EXPECT_FLOAT_EQ(wheel->targetAngle(), 540);
    Seconds(1);
    EXPECT_NEAR(wheel->angle(), 540, 0.1);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0.3f) << "the controller keeps its last axis";
}

TEST_F(SteeringWheelUITest, HiddenOrSwitchedOffWhileHeldItLetsGoAndKeepsItsAngle) {
    const struct {
        const char* what;
        std::function<void(bool)> hide;
    } cases[] = {
        {"panel hidden", [this](bool off) { panel->SetActive(!off); }},
        {"wheel switched off", [this](bool off) { wheel->SetEnabled(!off); }},
    };
    int contact = 0;
    for (const auto& c : cases) {
        input.TouchDown(++contact, Around(90));
        Frame();
        input.TouchMove(contact, Around(0));
        Seconds(1);
        ASSERT_TRUE(wheel->IsHeld()) << c.what;
        const float held_angle = wheel->angle();
        ASSERT_NEAR(truck->steerAxis(), held_angle / 160, 1e-4);

        c.hide(true);
        EXPECT_FALSE(wheel->IsHeld()) << c.what;
        Seconds(0.5f);
        EXPECT_EQ(truck->steerAxis(), 0) << c.what << ": the controller no longer holds the axis";
        input.TouchUp(contact);
        Frame();

        c.hide(false);
        EXPECT_FLOAT_EQ(wheel->angle(), held_angle) << c.what;
        Frame();
        EXPECT_LT(wheel->angle(), held_angle) << c.what << ": springs back";
        Seconds(1);
    }
}

// A and D as the keyboard's finger: held while down, turning steadily towards full lock, and
// let go by the release rule.
TEST_F(SteeringWheelUITest, KeysTurnTheWheelAsAFingerWouldAndItSpringsBackWhenLetGo) {
    using engine::KeyCode;
    wheel->keyLeft = KeyCode::A;
    wheel->keyRight = KeyCode::D;
    const struct {
        KeyCode key;
        float sign;
    } cases[] = {{KeyCode::D, 1}, {KeyCode::A, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sign > 0 ? "D" : "A");
        input.PressKey(k.key);
        Frame(15);  // 0.25 s
        EXPECT_TRUE(wheel->IsHeld());
        EXPECT_NEAR(wheel->targetAngle(), k.sign * 320 * 0.25f, 0.01) << "a steady turn";
        EXPECT_NEAR(truck->steerAxis(), wheel->angle() / 160, 1e-5);
        Seconds(0.75f);
        EXPECT_FLOAT_EQ(wheel->targetAngle(), k.sign * 160) << "stopped at full lock";
        EXPECT_NEAR(wheel->angle(), k.sign * 160, 0.5);
        EXPECT_NEAR(ShownZ(), k.sign > 0 ? 200 : 160, 0.5) << "the picture shows it";
        EXPECT_NEAR(truck->steerAxis(), k.sign * 1, 0.01);

        input.ReleaseKey(k.key);
        Frame();
        EXPECT_FALSE(wheel->IsHeld());
        const float let_go = std::abs(wheel->angle());
        Frame(37);
        EXPECT_NEAR(std::abs(wheel->angle()), let_go - 250 * 37 / 60.0f, 0.01) << "springs back";
        Frame(2);
        EXPECT_EQ(wheel->angle(), 0);
        EXPECT_EQ(truck->steerAxis(), 0);
    }

    // Both down hold the wheel where it is.
    input.PressKey(KeyCode::D);
    Frame(15);
    input.PressKey(KeyCode::A);
    Frame();
    const float held = wheel->targetAngle();
    Seconds(0.5f);
    EXPECT_TRUE(wheel->IsHeld());
    EXPECT_FLOAT_EQ(wheel->targetAngle(), held);
    // Switched off with a key down, it lets go.
    wheel->SetEnabled(false);
    EXPECT_FALSE(wheel->IsHeld());
    input.ReleaseKey(KeyCode::A);
    input.ReleaseKey(KeyCode::D);
    wheel->SetEnabled(true);
    Seconds(1);
    EXPECT_EQ(wheel->angle(), 0);
}

TEST_F(SteeringWheelUITest, AFingerLiftedWhileAKeyIsDownLeavesTheWheelHeld) {
    wheel->keyRight = engine::KeyCode::D;
    input.PressKey(engine::KeyCode::D);
    Frame();
    input.TouchDown(1, Around(90));
    Frame();
    input.TouchUp(1);
    Frame();
    EXPECT_TRUE(wheel->IsHeld());
    const float before = wheel->targetAngle();
    Frame(6);
    EXPECT_NEAR(wheel->targetAngle(), before + 320 * 6 / 60.0f, 0.01);
    input.ReleaseKey(engine::KeyCode::D);
    Frame();
    EXPECT_FALSE(wheel->IsHeld());
}

TEST_F(SteeringWheelUITest, WithoutKeysSetTheKeyboardLeavesItAlone) {
    input.PressKey(engine::KeyCode::A);
    input.PressKey(engine::KeyCode::D);
    Seconds(0.5f);
    EXPECT_FALSE(wheel->IsHeld());
    EXPECT_EQ(wheel->angle(), 0);
}

TEST_F(SteeringWheelUITest, EitherOfTwoFingersLetsGoOfTheWheel) {
    input.TouchDown(1, Around(90));
    Frame();
    input.TouchDown(2, Around(180));
    Frame();
    // The hold is a single flag and does not remember which finger set it, so lifting the first
    // ends it although the second is still down.
    input.TouchUp(1);
    Frame();
    EXPECT_FALSE(wheel->IsHeld());
    input.TouchMove(2, Around(90));
    Frame();
    EXPECT_EQ(wheel->targetAngle(), wheel->angle()) << "the other finger's drag is ignored";
    input.TouchUp(2);
    Frame();
}

TEST_F(SteeringWheelUITest, WithoutAWheelPressesAreIgnoredAndTheAxisIsStillSent) {
    auto* bare = world().CreateObject("Bare")->AddComponent<SteeringWheelUI>();
    bare->controller = truck;
    Frame();
    EXPECT_EQ(bare->wheel, nullptr);
    auto e = PointerAt({100, 100});
    bare->OnPointerDown(e);
    EXPECT_FALSE(bare->IsHeld());
    wheel->SetEnabled(false);
    truck->SetSteerAxis(0.7f);
    Frame();
    EXPECT_EQ(truck->steerAxis(), 0);
}

TEST_F(SteeringWheelUITest, WithoutAControllerThePictureStillTurns) {
    wheel->controller = nullptr;
    truck->SetSteerAxis(0.2f);
    // Held by hand, because a wheel without a controller cannot do it and the truck would
    // otherwise pull the 0.2 back to 0.
    truck->SteeringWheelHold(true);
    Press(90);
    DragTo(0);
    Seconds(1);
    EXPECT_NEAR(ShownZ(), 270, 0.01);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0.2f);
}

TEST_F(SteeringWheelUITest, ASecondWheelOnTheSameObjectIsRefused) {
    engine::LogCapture log;
    // Keeps the expected error off the terminal; the capture still receives it.
    engine::Log::SetTerminalOutput(false);
    EXPECT_EQ(wheel->gameObject()->AddComponent<SteeringWheelUI>(), nullptr);
    engine::Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(engine::LogLevel::Error,
                                  "'Wheel' already has a SteeringWheelUI (one per object)"));
    EXPECT_EQ(wheel->gameObject()->GetComponents<SteeringWheelUI>().size(), 1u);
}

TEST_F(SteeringWheelUITest, SetControllerFromFindsTheFirstActiveController) {
    GameObject* root = world().CreateObject("Vehicle");
    GameObject* body = world().CreateObject("Body", root->transform());
    auto* inner = controls_test::MakeTruck(world());
    // The controller's own object stays active in every case, so the inactive case tests a child
    // hidden only through its parent.
    inner->transform()->SetParent(body->transform());
    const struct {
        const char* what;
        GameObject* root;
        bool body_active;
        SimpleCarController_Mobile* found;
    } cases[] = {
        {"none", nullptr, true, nullptr},
        {"in a child", root, true, inner},
        {"only in an inactive child", root, false, nullptr},
        {"on the root itself", truck->gameObject(), true, truck},
    };
    for (const auto& c : cases) {
        body->SetActive(c.body_active);
        // Set again before each call, so a null result must have been written by the call and not
        // left over.
        wheel->controller = truck;
        wheel->SetControllerFrom(c.root);
        EXPECT_EQ(wheel->controller.get(), c.found) << c.what;
    }
    wheel->SetController(inner);
    EXPECT_EQ(wheel->controller.get(), inner);
}

}  // namespace
}  // namespace game
