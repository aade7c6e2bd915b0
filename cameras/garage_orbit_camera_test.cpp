#include "cameras/garage_orbit_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cameras/camera_test_scene.h"
#include "platform/scene/time.h"

namespace game {
namespace {

using camera_test::Back;
using camera_test::Finite;
using camera_test::kDt;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using Gesture = GarageOrbitCamera::Gesture;
namespace math = engine::math;

// At dpi 0 (the scripted screen's) a finger step of one pixel turns 140 / 8 / 60 degrees.
constexpr float kYawPerPixel = 140.0f / 8 * kDt;

class GarageTest : public camera_test::CameraTest {
  protected:
    // Tests that leave the truck where it is created rely on the pivot being the origin.
    void SetUp() override { target = world().CreateObject("Truck"); }

    // A camera whose fields are set before it is enabled; aimed at the truck unless told not to.
    GarageOrbitCamera* MakeOrbit(const std::function<void(GarageOrbitCamera&)>& setup = {},
                                 bool aimed = true) {
        GameObject* go = world().CreateObject("PreviewCamera");
        // Inactive until the setup has run, because OnEnable copies distance into the arm length
        // and would otherwise use the default.
        go->SetActive(false);
        auto* cam = go->AddComponent<GarageOrbitCamera>();
        if (aimed)
            cam->target = target->transform();
        // Set before the setup callback, so a test of smoothing can turn it on again.
        cam->smooth = false;
        if (setup)
            setup(*cam);
        go->SetActive(true);
        return cam;
    }

    GameObject* target = nullptr;
};

// Covers a finger drag, a held mouse button and the wheel. LateUpdate returns before reading input
// when there is no target, so even the gesture stays None.
TEST_F(GarageTest, WithoutATargetNothingHappensInputIncluded) {
    GarageOrbitCamera* cam = MakeOrbit({}, false);
    const Vector3 at = cam->transform()->position();
    input.TouchDown(1, {900, 500});
    Frame();
    input.TouchMove(1, {1000, 600});
    Frame();
    input.TouchUp(1);
    input.MoveMouse({500, 500});
    Frame();
    input.PressMouse(0);
    input.Scroll(3);
    input.MoveMouse({700, 600});
    Frame();
    EXPECT_EQ(cam->yaw, 0);
    EXPECT_EQ(cam->pitch, 20);
    EXPECT_EQ(cam->distance, 6);
    EXPECT_EQ(cam->gesture(), Gesture::None);
    EXPECT_EQ(cam->transform()->position(), at);
}

TEST_F(GarageTest, OneFingerTurnsAsAt160DpiWhenTheScreenReportsNone) {
    // The same 40 pixel drag turns about 11.7 degrees with divisor 8 and half of that at 320 dpi.
    // A reported dpi of 0 must behave like 160.
    const struct { float dpi, divisor; } cases[] = {{0, 8}, {160, 8}, {320, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        input.SetScreen(1920, 1080, c.dpi);
        GarageOrbitCamera* cam = MakeOrbit();
        input.TouchDown(1, {900, 500});
        Frame();
        EXPECT_EQ(cam->gesture(), Gesture::RotateOne);
        // The landing frame just picks the finger and stores its position.
        EXPECT_EQ(cam->yaw, 0);
        // Right and down: yaw up, pitch up (a drag upward lowers it).
        input.TouchMove(1, {940, 480});
        Frame();
        EXPECT_NEAR(cam->yaw, 40 / c.divisor * 140 * kDt, 1e-4f);
        EXPECT_NEAR(cam->pitch, 20 + 20 / c.divisor * 140 * kDt, 1e-4f);
        // The finger takes part in the frame it ends; the next one resets the gestures.
        input.TouchUp(1);
        Frame();
        EXPECT_EQ(cam->gesture(), Gesture::RotateOne);
        Frame();
        EXPECT_EQ(cam->gesture(), Gesture::None);
        engine::Destroy(cam->gameObject());
    }
}

TEST_F(GarageTest, AStepOfTheDeadZoneOrLessNeverTurns) {
    const struct {
        float step;
        // The comparison is strict, so a step of exactly 1.5 pixels doesn't turn, while 1.6 turns
        // by the whole step, about 0.47 degrees, not by the part beyond the dead zone.
        bool turns;
    } cases[] = {{1.5f, false}, {1.0f, false}, {1.6f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        GarageOrbitCamera* cam = MakeOrbit();
        input.TouchDown(1, {100, 500});
        Frame();
        input.TouchMove(1, {100 + c.step, 500});
        Frame();
        EXPECT_NEAR(cam->yaw, c.turns ? c.step * kYawPerPixel : 0, 1e-5f);
        // The lift gets its own frame, so the next case starts with a fresh landing.
        input.TouchUp(1);
        Frame();
        engine::Destroy(cam->gameObject());
    }
}

TEST_F(GarageTest, AFingerOnAButtonIsIgnoredUntilLiftedAndItsFramesAreSuppressed) {
    MakeEventSystem();
    // The control covers 100 to 300 on both axes, so the later move to (800, 200) is well clear of
    // it.
    MakeControl({200, 200}, {200, 200}, "Button");
    GarageOrbitCamera* cam = MakeOrbit();
    struct Step {
        const char* what;
        bool button_down, button_to_open, button_up;
        float orbit_x;  // where the orbiting finger moves
        Gesture gesture;
        float yaw_pixels;  // total turn so far, in pixels of drag
    };
    // When the second finger lands, the count changes and the step to 1080 is held back; the next
    // frame then measures from 1040 to 1120, which brings the total to 120. When that finger lifts
    // it counts as live for one frame, so a pinch begins and the orbiting finger's position is
    // stored. The count drop stores it again at 1200, so the last move adds just 40.
    const Step steps[] = {
        {"orbit finger lands", false, false, false, 1000, Gesture::RotateOne, 0},
        {"orbit turns", false, false, false, 1040, Gesture::RotateOne, 40},
        {"a finger lands on the button", true, false, false, 1080, Gesture::RotateOne, 40},
        {"it slides off; the orbit spans both frames", false, true, false, 1120, Gesture::RotateOne,
         120},
        {"it lifts: unblocked, it ends", false, false, true, 1160, Gesture::PinchTwo, 120},
        {"the count drops", false, false, false, 1200, Gesture::RotateOne, 120},
        {"the orbit goes on without a jump", false, false, false, 1240, Gesture::RotateOne, 160},
    };
    bool first = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (first)
            input.TouchDown(1, {s.orbit_x, 500});
        else
            input.TouchMove(1, {s.orbit_x, 500});
        first = false;
        if (s.button_down)
            input.TouchDown(2, {200, 200});
        if (s.button_to_open)
            input.TouchMove(2, {800, 200});
        if (s.button_up)
            input.TouchUp(2);
        Frame();
        EXPECT_EQ(cam->gesture(), s.gesture);
        EXPECT_NEAR(cam->yaw, s.yaw_pixels * kYawPerPixel, 1e-4f);
        // The brief pinch in the lifting frame must not change the zoom.
        EXPECT_EQ(cam->distance, 6);
    }
    EXPECT_TRUE(cam->uiBlockedFingers().empty());
}

TEST_F(GarageTest, ABlockEndedWhileThereWasNoTargetDoesNotBlockTheNextFinger) {
    MakeEventSystem();
    MakeControl({200, 200}, {200, 200}, "Button");
    GarageOrbitCamera* cam = MakeOrbit();
    input.TouchDown(1, {200, 200});
    Frame();
    // Without this block in place the rest of the test would prove nothing.
    ASSERT_EQ(cam->uiBlockedFingers().size(), 1u);
    cam->target = nullptr;
    input.TouchUp(1);
    // The camera sees neither the ending frame nor the empty one after it, so the id is still in
    // its blocked set when the target comes back.
    Frame(2);
    cam->target = target->transform();
    // The new finger gets the same id.
    input.TouchDown(2, {900, 500});
    Frame();
    input.TouchMove(2, {940, 500});
    Frame();
    EXPECT_TRUE(cam->uiBlockedFingers().empty());
    // The full 40 pixels count: landing cleared the stale block and set a new starting position.
    EXPECT_NEAR(cam->yaw, 40 * kYawPerPixel, 1e-4f);
}

TEST_F(GarageTest, ASecondFingerDuringAnOrbitZoomsFromTheNextFrameMeasuredFromItsArrival) {
    GarageOrbitCamera* cam = MakeOrbit();
    input.TouchDown(1, {1000, 500});
    Frame();
    input.TouchMove(1, {1040, 500});
    Frame();
    const float yaw = cam->yaw;
    // The orbiting finger moves in the same frame as the second one lands. Those 40 pixels are
    // dropped from the turn, and the span is taken from the new positions: 1400 - 1080 = 320.
    input.TouchMove(1, {1080, 500});
    input.TouchDown(2, {1400, 500});
    Frame();
    EXPECT_EQ(cam->gesture(), Gesture::PinchTwo);
    EXPECT_EQ(cam->yaw, yaw);
    EXPECT_EQ(cam->distance, 6);
    EXPECT_EQ(cam->lastPinchDistance(), 320);
    input.TouchMove(2, {1450, 500});
    Frame();
    EXPECT_EQ(cam->yaw, yaw);
    // Spreading by 50 pixels brings the camera 50 * 0.02 / 60, about 0.017, nearer.
    EXPECT_NEAR(cam->distance, 6 - 50 * 0.02f * kDt, 1e-5f);
}

TEST_F(GarageTest, LiftingOneOfTwoPinchFingersSuppressesTwoFramesThenOrbitsWithoutAJump) {
    GarageOrbitCamera* cam = MakeOrbit();
    input.TouchDown(1, {800, 500});
    input.TouchDown(2, {1000, 500});
    // Two fingers landing together go straight from no gesture to a pinch, without an orbit
    // between.
    Frame();
    EXPECT_EQ(cam->gesture(), Gesture::PinchTwo);
    input.TouchMove(2, {1100, 500});
    Frame();
    const float zoomed = 6 - 100 * 0.02f * kDt;
    EXPECT_NEAR(cam->distance, zoomed, 1e-5f);
    // Finger 1 lifts while finger 2 keeps moving: that frame and the next neither zoom nor turn.
    input.TouchUp(1);
    input.TouchMove(2, {1200, 520});
    Frame();
    EXPECT_NEAR(cam->distance, zoomed, 1e-6f);
    input.TouchMove(2, {1300, 540});
    Frame();
    EXPECT_EQ(cam->gesture(), Gesture::RotateOne);
    // The first suppressed frame comes from the Ended phase and the second from the lower count.
    // The orbit starts from the finger's position at 1300, so the 200 pixels moved since 1100
    // leave no trace.
    EXPECT_EQ(cam->yaw, 0);
    EXPECT_EQ(cam->pitch, 20);
    input.TouchMove(2, {1340, 540});
    Frame();
    EXPECT_NEAR(cam->yaw, 40 * kYawPerPixel, 1e-5f);
    EXPECT_EQ(cam->pitch, 20);
}

TEST_F(GarageTest, WithThreeFingersTheFirstTwoPinchAndLiftingOneRepicksThePair) {
    // A faster zoom makes a 10 pixel spread worth 0.1, far above the tolerance.
    GarageOrbitCamera* cam = MakeOrbit([](GarageOrbitCamera& c) { c.pinchZoomSpeed = 0.6f; });
    input.TouchDown(1, {600, 500});
    input.TouchDown(2, {800, 500});
    input.TouchDown(3, {1200, 500});
    Frame();
    // Read rather than assumed, so the checks below don't depend on which ids the input source
    // hands out.
    const int a = cam->pinchFingerId0(), b = cam->pinchFingerId1();
    // The pair spreads by 10; the third finger's move counts for nothing.
    input.TouchMove(2, {810, 500});
    input.TouchMove(3, {1500, 500});
    Frame();
    float expected = 6 - 10 * 0.6f * kDt;
    EXPECT_NEAR(cam->distance, expected, 1e-5f);
    // The lifted finger is still live in its ending frame, so the old pair stands but is
    // suppressed. In the following frame it is gone, and the two remaining fingers become the
    // pair.
    input.TouchUp(1);
    input.TouchMove(3, {1520, 500});
    Frame();
    EXPECT_NEAR(cam->distance, expected, 1e-6f);
    input.TouchMove(3, {1540, 500});
    Frame();
    EXPECT_NEAR(cam->distance, expected, 1e-6f);
    EXPECT_NE(cam->pinchFingerId0(), a);
    EXPECT_EQ(cam->pinchFingerId0(), b);
    // The span comes from the frame of the repick, so the move to 1540 is not zoomed.
    EXPECT_EQ(cam->lastPinchDistance(), 1540 - 810);
    input.TouchMove(3, {1560, 500});
    Frame();
    // Zooming resumes with the new pair: 20 pixels take off another 0.2.
    expected -= 20 * 0.6f * kDt;
    EXPECT_NEAR(cam->distance, expected, 1e-5f);
    EXPECT_EQ(cam->yaw, 0);
}

TEST_F(GarageTest, AnObstaclePullsTheCameraInAtOnceAndItReturnsAtEightPerSecond) {
    struct Case {
        const char* name;
        Vector3 box_center, box_size;
        int layer;
        float held;  // distance while the box stands
    };
    // The first wall's near face is at 3, which leaves 2.7 after the radius and buffer. The
    // second's is at 1, which would leave 0.7 and is held at minDistance. The last box encloses
    // the start of the cast and must not count as an obstacle.
    const Case cases[] = {
        {"a wall between", {0, 0, -3.5f}, {4, 4, 1}, 0, 3 - 0.25f - 0.05f},
        {"a wall very near", {0, 0, -1.5f}, {4, 4, 1}, 0, 1.5f},
        {"a wall on a layer left out", {0, 0, -3.5f}, {4, 4, 1}, 8, 6},
        {"the model around the pivot", {0, 0, 0}, {2, 2, 2}, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* box = MakeStaticBox(c.box_center, c.box_size, c.layer);
        GarageOrbitCamera* cam = MakeOrbit([](GarageOrbitCamera& g) {
            // A level arm lies along the z axis, so the distances can be read straight from the
            // box positions.
            g.pitch = 0;
            g.collisionMask = ~(1 << 8);
        });
        Frame();
        EXPECT_NEAR(cam->currentDistance(), c.held, 1e-3f);
        EXPECT_LT(glm::length(cam->transform()->position() - Vector3(0, 0, -c.held)), 1e-3f);
        // The obstacle shortens the arm in use but leaves the requested zoom alone, which is what
        // the camera returns to.
        EXPECT_EQ(cam->distance, 6);
        engine::Destroy(box);
        // Six frames at 8 per second lengthen the arm by 0.8, so the first case goes from 2.7 to
        // 3.5; cases that were not pulled in stay at 6.
        Frame(6);
        EXPECT_NEAR(cam->currentDistance(), std::min(6.0f, c.held + 6 * 8 * kDt), 1e-3f);
        Frame(60);
        // Sixty frames allow 8 units, more than the largest gap of 4.5, and the arm stops exactly
        // at the requested distance.
        EXPECT_EQ(cam->currentDistance(), 6);
        engine::Destroy(cam->gameObject());
    }
}

TEST_F(GarageTest, TheHeightLimitSwingsALowCameraUpAtTheSameDistanceWithoutTurningIt) {
    target->transform()->SetPosition({0, 1, 0});
    GarageOrbitCamera* cam = MakeOrbit([](GarageOrbitCamera& g) {
        g.pitch = -10;
        g.enforceMinCameraY = true;
    });
    Frame();
    const Vector3 pivot(0, 1, 0);
    const Vector3 low = pivot + Back(-10, 0) * 6.0f;
    ASSERT_LT(low.y, 0.02f);
    const Vector3 raised = pivot + math::Normalize(Vector3(low.x, 0.02f - 1, low.z)) * 6.0f;
    EXPECT_LT(glm::length(cam->transform()->position() - raised), 1e-4f);
    EXPECT_LT(math::Angle(cam->transform()->rotation(), math::Euler(-10, 0, 0)), 0.01f);
}

TEST_F(GarageTest, TheFirstSmoothedFrameSetsTheRotationLaterFramesEase) {
    // The zero time checks that the rotation blend does not divide by zero and reaches its goal in
    // one frame.
    for (float pos_time : {0.08f, 0.0f}) {
        SCOPED_TRACE(pos_time);
        GarageOrbitCamera* cam = MakeOrbit([&](GarageOrbitCamera& g) {
            g.smooth = true;
            g.smoothPosTime = pos_time;
            g.smoothRotTime = pos_time;
        });
        Frame();
        EXPECT_LT(math::Angle(cam->transform()->rotation(), math::Euler(20, 0, 0)), 0.01f);
        const Vector3 goal = Back(20, 0) * 6.0f;
        // Position has no first-frame shortcut, so it must still be on its way when the rotation
        // is already set.
        if (pos_time > 0) {
            EXPECT_GT(glm::length(cam->transform()->position() - goal), 0.1f);
        }
        cam->SetPose(90, 20, 0, 6);
        Frame();
        const float left = math::Angle(cam->transform()->rotation(), math::Euler(20, 90, 0));
        if (pos_time > 0) {
            // One frame leaves 90 * exp(-(1 / 60) / 0.08), about 73 degrees; the bounds allow some
            // room around that.
            EXPECT_GT(left, 60);
            EXPECT_LT(left, 85);
        } else {
            EXPECT_LT(left, 0.01f);
        }
        Frame(120);
        EXPECT_TRUE(Finite(cam->transform()->position()));
        EXPECT_LT(glm::length(cam->transform()->position() - Back(20, 90) * 6.0f), 1e-3f);
        engine::Destroy(cam->gameObject());
    }
}

TEST_F(GarageTest, AtTimeScaleZeroTheSmoothedCameraTurnsInPlace) {
    GarageOrbitCamera* cam = MakeOrbit([](GarageOrbitCamera& g) { g.smooth = true; });
    Frame(60);
    const Vector3 at = cam->transform()->position();
    engine::Time::SetTimeScale(0);
    cam->SetPose(90, 20, 0, 6);
    Frame(10);
    EXPECT_EQ(cam->transform()->position(), at);
    EXPECT_LT(math::Angle(cam->transform()->rotation(), math::Euler(20, 90, 0)), 20);
}

TEST_F(GarageTest, MouseTurnsAndZoomsOnlyOffTheInterfaceAndWithoutTouches) {
    MakeEventSystem();
    const Vector2 control(200, 200), open(960, 540);
    MakeControl(control, {200, 200});
    struct Case {
        const char* name;
        int held;         // button held during the move
        int rotate_with;  // rotateMouseButton
        Vector2 at;
        bool ignore_over_ui;
        bool finger_resting;
        bool turns, zooms;
    };
    // The wheel needs no button, so cases with the wrong button still zoom. The interface and a
    // resting finger block turning and zooming together, because both checks stand in front of the
    // whole mouse handler.
    const Case cases[] = {
        {"left on open screen", 0, 0, open, true, false, true, true},
        {"over the interface", 0, 0, control, true, false, false, false},
        {"over the interface, not ignored", 0, 0, control, false, false, true, true},
        {"a finger resting on the screen", 0, 0, open, true, true, false, false},
        {"another button than the rotating one", 0, 1, open, true, false, false, true},
        {"the right button set and held", 1, 1, open, true, false, true, true},
        {"a button number out of range", 0, 7, open, true, false, false, true},
        {"a negative button number", 0, -1, open, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarageOrbitCamera* cam = MakeOrbit([&](GarageOrbitCamera& g) {
            g.rotateMouseButton = c.rotate_with;
            g.ignoreWhenOverUI = c.ignore_over_ui;
        });
        if (c.finger_resting)
            input.TouchDown(5, {1500, 900});
        // Moving into place and pressing each get a frame of their own, so the jump to the
        // starting point isn't taken for a drag.
        input.MoveMouse(c.at);
        Frame();
        input.PressMouse(c.held);
        Frame();
        // 20 pixels right and 10 up is "Mouse X" 2 and "Mouse Y" 1; the wheel one notch up.
        input.MoveMouse(c.at + Vector2(20, 10));
        input.Scroll(1);
        Frame();
        // Two units of "Mouse X" turn 2 * 140 / 60, about 4.7 degrees; one unit of "Mouse Y"
        // lowers the pitch by half as much, and the notch zooms by 0.1.
        EXPECT_NEAR(cam->yaw, c.turns ? 2 * 140 * kDt : 0, 1e-4f);
        EXPECT_NEAR(cam->pitch, c.turns ? 20 - 1 * 140 * kDt : 20, 1e-4f);
        EXPECT_NEAR(cam->distance, c.zooms ? 6 - 6 * kDt : 6, 1e-5f);
        input.ReleaseMouse(c.held);
        if (c.finger_resting)
            input.TouchUp(5);
        Frame();
        engine::Destroy(cam->gameObject());
    }
}

TEST_F(GarageTest, SetTargetKeepsTheViewFromWhereTheCameraStands) {
    GameObject* other = world().CreateObject("Other");
    other->transform()->SetPosition({10, 0, 0});
    struct Case {
        const char* name;
        Vector3 from_target;
        float yaw, pitch, distance;
    };
    const Case cases[] = {
        {"to the side", Back(20, -90) * 8.0f, 270, 20, 8},
        {"high above and far", Vector3(0, 40, -1), 0, 75, 20},
        {"a hair left of straight behind", Vector3(1e-7f, 0, -5), 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarageOrbitCamera* cam = MakeOrbit();
        cam->transform()->SetPosition(other->transform()->position() + c.from_target);
        cam->SetTarget(other->transform(), true);
        EXPECT_EQ(cam->target, other->transform());
        EXPECT_GE(cam->yaw, 0);
        EXPECT_LT(cam->yaw, 360);
        EXPECT_NEAR(cam->yaw, c.yaw, 1e-3f);
        EXPECT_NEAR(cam->pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(cam->distance, c.distance, 1e-4f);
        EXPECT_EQ(cam->currentDistance(), cam->distance);
        EXPECT_EQ(cam->roll, 0);
        engine::Destroy(cam->gameObject());
    }

    GarageOrbitCamera* cam = MakeOrbit([](GarageOrbitCamera& g) { g.yaw = 33; });
    cam->transform()->SetPosition(other->transform()->position());
    cam->SetTarget(other->transform(), true);
    EXPECT_EQ(cam->yaw, 33);
    EXPECT_EQ(cam->distance, 6);
    cam->SetTarget(nullptr, false);
    EXPECT_EQ(cam->target, other->transform());
    cam->distance = 40;
    cam->SetTarget(target->transform(), false);
    EXPECT_EQ(cam->currentDistance(), 20);
    EXPECT_EQ(cam->distance, 40);
}

TEST_F(GarageTest, SetPoseClampsAndSnapNowPlacesTheCameraAtOnce) {
    GarageOrbitCamera* cam = MakeOrbit([](GarageOrbitCamera& g) { g.smooth = true; });
    cam->SetPose(30, 100, 5, 50);
    EXPECT_EQ(cam->pitch, 75);
    EXPECT_EQ(cam->roll, 5);
    EXPECT_EQ(cam->distance, 20);
    // SetPose clamps the arm length to the limits but doesn't lengthen it, which is why the snap
    // below lands 6 from the pivot and not 20.
    EXPECT_EQ(cam->currentDistance(), 6);
    // No frame runs before the checks, so the position comes from SnapNow alone, even with
    // smoothing on.
    cam->SnapNow();
    const Quaternion q = math::Euler(75, 30, 5);
    EXPECT_LT(glm::length(cam->transform()->position() - q * Vector3(0, 0, -6)), 1e-4f);
    EXPECT_LT(math::Angle(cam->transform()->rotation(), q), 0.01f);

    GarageOrbitCamera* aimless = MakeOrbit({}, false);
    const Vector3 at = aimless->transform()->position();
    aimless->SnapNow();
    EXPECT_EQ(aimless->transform()->position(), at);
}

}  // namespace
}  // namespace game
