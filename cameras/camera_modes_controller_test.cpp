#include "cameras/camera_modes_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cameras/camera_test_scene.h"
#include "cameras/chase_camera_framing.h"
#include "platform/physics/rigidbody.h"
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
namespace math = engine::math;

// A truck at the origin with a cab mount, and rigs made with their fields set before they wake.
class RigTest : public camera_test::CameraTest {
  protected:
    void SetUp() override {
        truck = world().CreateObject("Truck");
        anchor = world().CreateObject("InteriorAnchor", truck->transform());
        anchor->transform()->SetLocalPosition({0.5f, 2, 1});
    }

    // bound: playerRoot is set in the scene data, so creation starts the orbit from `at`.
    CameraModesController* MakeRig(bool bound,
                                   const std::function<void(CameraModesController&)>& setup = {},
                                   Vector3 at = {0, 5, -10}) {
        GameObject* go = world().CreateObject("Camera");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* rig = go->AddComponent<CameraModesController>();
        if (bound)
            rig->playerRoot = truck->transform();
        if (setup)
            setup(*rig);
        go->SetActive(true);
        return rig;
    }
    // An unbound rig in a mode: input only, its velocities wait undamped.
    CameraModesController* InputRig(CamMode mode) {
        return MakeRig(false, [mode](CameraModesController& r) { r.startMode = mode; });
    }

    // Repeats the default orbitTargetOffset and has to change with it. The offset is added in
    // world axes, which suits the unrotated truck of the tests that use it.
    Vector3 Pivot() const { return truck->transform()->position() + Vector3(0, 1.8f, 0); }

    GameObject* truck = nullptr;
    GameObject* anchor = nullptr;
};

// A bound rig works its orbit back from the camera's position relative to the pivot, then clamps
// distance and pitch to the default limits of 3 to 20 and -5 to 70.
TEST_F(RigTest, CreationStartsTheOrbitFromWhereTheCameraStands) {
    struct Case {
        const char* name;
        Vector3 from_pivot;
        float distance, pitch, yaw;
    };
    // Two cases by hand: (0, 8, -1) is 8.06 long and 82.9 degrees up, so only the pitch is cut, to
    // 70; (0, -3, -4) is 5 long and 36.9 degrees down, so the pitch becomes -5. At the pivot there
    // is no direction at all, and the angles must come out as 0 rather than as NaN.
    const Case cases[] = {
        {"within the limits", Back(20, 30) * 10.0f, 10, 20, 30},
        {"beyond the farthest", Back(10, -60) * 50.0f, 20, 10, -60},
        {"nearer than the nearest", Vector3(0, 0, -1), 3, 0, 0},
        {"steeply above", Vector3(0, 8, -1),
         math::Clamp(glm::length(Vector3(0, 8, -1)), 3.0f, 20.0f), 70, 0},
        {"below", Vector3(0, -3, -4), 5, -5, 0},
        {"at the pivot", Vector3(0), 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraModesController* rig = MakeRig(true, {}, Pivot() + c.from_pivot);
        EXPECT_NEAR(rig->orbitDistance, c.distance, 1e-4f);
        EXPECT_NEAR(rig->orbitPitch, c.pitch, 1e-3f);
        EXPECT_NEAR(rig->orbitYaw, c.yaw, 1e-3f);
        // The eased values must start equal to their targets, or the first orbit frames would
        // drift.
        EXPECT_EQ(rig->currDist(), rig->orbitDistance);
        EXPECT_EQ(rig->currPitch(), rig->orbitPitch);
        EXPECT_EQ(rig->currYaw(), rig->orbitYaw);
        EXPECT_EQ(rig->mode, CamMode::ThirdPerson);
    }
}

// Without a truck there is no pivot to measure from, so the scene values are taken as they are,
// even though 85 and 50 exceed the limits for pitch and distance and 400 is more than a full turn.
TEST_F(RigTest, CreationWithoutAPlayerTakesTheSceneAnglesUnclamped) {
    CameraModesController* rig = MakeRig(false, [](CameraModesController& r) {
        r.startMode = CamMode::Interior;
        r.orbitPitch = 85;
        r.orbitYaw = 400;
        r.orbitDistance = 50;
    });
    EXPECT_EQ(rig->mode, CamMode::Interior);
    EXPECT_EQ(rig->currPitch(), 85);
    EXPECT_EQ(rig->currYaw(), 400);
    EXPECT_EQ(rig->currDist(), 50);
}

TEST_F(RigTest, FirstOrbitFrameLeavesACameraWithinTheLimitsWhereItStands) {
    const Vector3 at = Pivot() + Back(20, 30) * 10.0f;
    CameraModesController* rig = MakeRig(
        true, [](CameraModesController& r) { r.startMode = CamMode::Orbit; }, at);
    const Quaternion looking = math::LookRotation(Pivot() - at);
    rig->transform()->SetRotation(looking);
    Frame();
    EXPECT_LT(glm::length(rig->transform()->position() - at), 1e-4f);
    EXPECT_LT(math::Angle(rig->transform()->rotation(), looking), 0.01f);
}

// The two searches differ in depth. Waking looks for the mount among the truck's direct children
// only, while SetPlayer goes through the whole hierarchy, inactive objects included. The search
// for the body skips inactive objects in both cases.
TEST_F(RigTest, TheMountIsADirectChildAtCreationAndAnyDescendantWhenBound) {
    // A second truck: its mount sits under an inactive cab; one body on an inactive child, one
    // on an active one.
    GameObject* other = world().CreateObject("Other");
    GameObject* cab = world().CreateObject("Cab", other->transform());
    GameObject* deep = world().CreateObject("InteriorAnchor", cab->transform());
    cab->SetActive(false);
    GameObject* hidden = world().CreateObject("Hidden", other->transform());
    hidden->AddComponent<engine::Rigidbody>()->useGravity = false;
    hidden->SetActive(false);
    GameObject* chassis = world().CreateObject("Chassis", other->transform());
    auto* body = chassis->AddComponent<engine::Rigidbody>();
    body->useGravity = false;

    CameraModesController* rig = MakeRig(true);
    EXPECT_EQ(rig->interiorAnchor, anchor->transform());

    // The mount under Cab is two levels down, so it is not found here, yet the body on the active
    // Chassis is.
    CameraModesController* scene_bound =
        MakeRig(false, [&](CameraModesController& r) { r.playerRoot = other->transform(); });
    EXPECT_EQ(scene_bound->interiorAnchor, nullptr);
    EXPECT_EQ(scene_bound->playerRb(), body);

    // Mode, yaw and distance are noted before the rebinding and compared at the end, to show that
    // changing trucks does not reset the view.
    rig->mode = CamMode::Orbit;
    const float yaw = rig->currYaw();
    const float distance = rig->orbitDistance;
    rig->SetPlayer(other->transform());
    EXPECT_EQ(rig->playerRoot, other->transform());
    EXPECT_EQ(rig->interiorAnchor, deep->transform());
    EXPECT_EQ(rig->playerRb(), body);

    // A mount that is passed in wins over the search, even when it belongs to another truck.
    rig->SetPlayer(other->transform(), anchor->transform());
    EXPECT_EQ(rig->interiorAnchor, anchor->transform());

    // Unbinding has to clear the mount and the body along with the root, or the rig would go on
    // holding parts of the old truck.
    rig->SetPlayer(nullptr);
    EXPECT_EQ(rig->playerRoot, nullptr);
    EXPECT_EQ(rig->interiorAnchor, nullptr);
    EXPECT_EQ(rig->playerRb(), nullptr);
    EXPECT_EQ(rig->mode, CamMode::Orbit);
    EXPECT_EQ(rig->currYaw(), yaw);
    EXPECT_EQ(rig->orbitDistance, distance);
}

TEST_F(RigTest, ATrucksChaseFramingSetsTheThirdPersonViewWhenBound) {
    GameObject* tall = world().CreateObject("Tall");
    auto* framing = tall->AddComponent<ChaseCameraFraming>();
    framing->tpLocalOffset = {0, 5, -11};
    framing->tpLookAhead = 9;
    CameraModesController* rig = MakeRig(false);
    rig->SetPlayer(tall->transform());
    EXPECT_EQ(rig->tpLocalOffset, Vector3(0, 5, -11));
    EXPECT_EQ(rig->tpLookAhead, 9);

    // A truck without one keeps the last values; the chase places the camera by them.
    rig->SetPlayer(truck->transform());
    EXPECT_EQ(rig->tpLocalOffset, Vector3(0, 5, -11));
    rig->mode = CamMode::ThirdPerson;
    Frame(200);
    const Vector3 at = rig->transform()->position();
    EXPECT_NEAR(at.y, 5, 0.01);
    EXPECT_NEAR(at.z, -11, 0.01);
}

TEST_F(RigTest, NumberKeysSelectTheModeTheLastOneWinning) {
    CameraModesController* rig = MakeRig(true);
    input.TapKey(engine::KeyCode::Alpha2);
    Frame();
    EXPECT_EQ(rig->mode, CamMode::Orbit);
    input.TapKey(engine::KeyCode::Alpha1);
    Frame();
    EXPECT_EQ(rig->mode, CamMode::Interior);
    // Both keys go down in the same frame, 3 before 1, and 3 still wins: the order in which the
    // rig checks the keys decides, not the order of the taps.
    input.TapKey(engine::KeyCode::Alpha3);
    input.TapKey(engine::KeyCode::Alpha1);
    Frame();
    EXPECT_EQ(rig->mode, CamMode::ThirdPerson);
}

// With the default gains a 100-pixel step of one finger adds 100 x 0.02 x 120 x 0.1 / 60 = 0.4
// degrees per second.
constexpr float kVelPer100Px = 0.4f;

TEST_F(RigTest, AFingerThatLandsOnAControlNeverTurnsTheOrbitUntilLifted) {
    CameraModesController* rig = InputRig(CamMode::Orbit);
    rig->uiIgnoreAreas = {MakeControl({200, 200}, {200, 200})};
    input.TouchDown(1, {200, 200});
    Frame();
    // These points lie on open screen, so only the lock taken at landing can hold the finger back.
    for (Vector2 p : {Vector2(800, 500), Vector2(900, 600), Vector2(1200, 700)}) {
        input.TouchMove(1, p);
        Frame();
        EXPECT_EQ(rig->yawVel(), 0);
        EXPECT_EQ(rig->pitchVel(), 0);
    }
    input.TouchUp(1);
    Frame();
    EXPECT_TRUE(rig->uiLockedFingers().empty());
    // A finger landing on open screen after the lift must work at once. Its first frame only sets
    // the starting point; the 100-pixel move in the second gives the velocity.
    input.TouchDown(2, {900, 600});
    Frame();
    input.TouchMove(2, {1000, 600});
    Frame();
    EXPECT_NEAR(rig->yawVel(), kVelPer100Px, 1e-5f);
}

TEST_F(RigTest, ALockEndedWhileTheRigWasOffDoesNotLockTheNextFinger) {
    CameraModesController* rig = InputRig(CamMode::Orbit);
    rig->uiIgnoreAreas = {MakeControl({200, 200}, {200, 200})};
    input.TouchDown(1, {200, 200});
    Frame();
    ASSERT_EQ(rig->uiLockedFingers().size(), 1u);
    rig->SetEnabled(false);
    input.TouchUp(1);
    Frame(2);
    rig->SetEnabled(true);
    // The new finger gets the same id.
    input.TouchDown(2, {900, 600});
    Frame();
    EXPECT_TRUE(rig->uiLockedFingers().empty());
    input.TouchMove(2, {1000, 600});
    Frame();
    EXPECT_NEAR(rig->yawVel(), kVelPer100Px, 1e-5f);
}

TEST_F(RigTest, AFingerFromOpenScreenIsIgnoredWhileOverAControl) {
    CameraModesController* rig = InputRig(CamMode::Orbit);
    // The empty entry stands for an area reference that is not set; the check has to step over it
    // and still find the control behind it.
    rig->uiIgnoreAreas = {nullptr, MakeControl({200, 200}, {200, 200})};
    input.TouchDown(1, {800, 500});
    Frame();
    input.TouchMove(1, {700, 400});
    Frame();
    // Both axes move by -100 pixels, but the signs differ: yaw follows the finger, while pitch
    // runs against the screen's y.
    EXPECT_NEAR(rig->yawVel(), -kVelPer100Px, 1e-5f);
    EXPECT_NEAR(rig->pitchVel(), kVelPer100Px, 1e-5f);
    // Neither the jump onto the control nor the movement within it may count, so the velocity
    // keeps its earlier value.
    for (Vector2 p : {Vector2(200, 200), Vector2(250, 220)}) {
        input.TouchMove(1, p);
        Frame();
        EXPECT_NEAR(rig->yawVel(), -kVelPer100Px, 1e-5f);
    }
    // The step from (250, 220) to (350, 220) starts over the control and ends outside it. It
    // counts in full, +0.4 on top of -0.4, because only the finger's present position is checked.
    input.TouchMove(1, {350, 220});
    Frame();
    EXPECT_NEAR(rig->yawVel(), 0, 1e-5f);
}

TEST_F(RigTest, OneFingerTurnsTwoOrMoreZoomByTheFirstTwoValidOnes) {
    struct Case {
        const char* name;
        float dpi;
        bool locked_first;  // a first finger that landed on a control and slid off it
        int fingers;
        float divisor;  // of the span change; 0: no zoom
        bool turns;
    };
    const Case cases[] = {
        {"one finger", 0, false, 1, 0, true},
        {"two fingers, no dpi", 0, false, 2, 1, false},
        {"two fingers, dpi below 1", 0.5f, false, 2, 1, false},
        {"two fingers, 160 dpi", 160, false, 2, 160, false},
        {"three fingers, the first locked", 0, true, 3, 1, false},
    };
    engine::RectTransform* control = MakeControl({200, 200}, {200, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.SetScreen(1920, 1080, c.dpi);
        CameraModesController* rig = InputRig(CamMode::Orbit);
        // With the default sensitivity of 1 the same pinch would ask for about 167 units and end
        // at a limit; the small value keeps the change measurable.
        rig->orbitZoomSensitivity = 0.0001f;
        rig->orbitDistance = 10;
        rig->uiIgnoreAreas = {control};

        // The locked finger comes first; the others land on open screen, 200 pixels apart.
        const int open = c.fingers - (c.locked_first ? 1 : 0);
        // The locked finger comes first in touch order, so a zoom that simply took the first two
        // touches would measure the wrong pair.
        if (c.locked_first)
            input.TouchDown(9, {200, 200});
        for (int i = 0; i < open; ++i)
            input.TouchDown(i, {800.0f + 200 * i, 500});
        Frame();
        if (c.locked_first)
            input.TouchMove(9, {600, 200});
        // Two open-screen fingers spread by 50 pixels; a single one moves 20 to the left.
        input.TouchMove(0, {780, 500});
        if (open > 1)
            input.TouchMove(1, {1030, 500});
        Frame();

        if (c.divisor > 0) {
            // The span grows from 200 to 250 pixels. With divisor 1, z is 1250 and the distance
            // drops by 8 x 1250 x 0.0001 / 60, about 0.0167. A dpi below 1 counts as 1, which also
            // avoids a division by zero.
            const float z = 50 / c.divisor * 25;
            EXPECT_NEAR(rig->orbitDistance, 10 - 8 * z * 0.0001f * kDt, 1e-5f);
        } else {
            EXPECT_EQ(rig->orbitDistance, 10);
        }
        // One finger moving 20 pixels left gives a fifth of the 100-pixel step; with two valid
        // fingers the drag must not turn the view as well.
        EXPECT_NEAR(rig->yawVel(), c.turns ? -kVelPer100Px / 5 : 0, 1e-5f);

        if (c.locked_first)
            input.TouchUp(9);
        for (int i = 0; i < open; ++i)
            input.TouchUp(i);
        Frame();
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, ATouchStepInsideTheDeadZoneIsIgnored) {
    // The dead zone of 0.001 applies after scaling by 0.02 per pixel: 0.04 pixels give 0.0008 and
    // are dropped, 0.06 give 0.0012 and count. The negative step shows that size matters, not
    // sign.
    const struct {
        float step;
        bool turns;
    } cases[] = {{0.04f, false}, {0.06f, true}, {-0.06f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        CameraModesController* rig = InputRig(CamMode::Orbit);
        input.TouchDown(1, {2, 500});
        Frame();
        input.TouchMove(1, {2 + c.step, 500});
        Frame();
        EXPECT_EQ(rig->yawVel() != 0, c.turns);
        input.TouchUp(1);
        Frame();
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, InteriorYawStopsAtTheLimitAndSwingsBackWithoutOvershoot) {
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        CameraModesController* rig = MakeRig(true, [](CameraModesController& r) {
            r.startMode = CamMode::Interior;
            // Each 100-pixel step now adds about 400 degrees per second, so eight of them are sure
            // to drive the yaw into its limit of 70.
            r.interiorYawSensitivity = 1000;
        });
        input.TouchDown(1, {960, 500});
        Frame();
        for (int i = 1; i <= 8; ++i) {
            input.TouchMove(1, {960 + side * 100 * i, 500});
            Frame();
        }
        EXPECT_EQ(rig->intYaw(), 70 * side);
        // The clamp holds the angle but leaves the velocity, so the velocity has to die away
        // before the return can be timed.
        EXPECT_GT(rig->intYawVel() * side, 0);
        // A resting finger holds the view while the velocity dies away.
        Frame(300);
        EXPECT_EQ(rig->intYaw(), 70 * side);
        const Vector3 forward = rig->transform()->forward();
        EXPECT_NEAR(forward.x, std::sin(70 * math::kDeg2Rad) * side, 1e-4f);
        EXPECT_NEAR(forward.z, std::cos(70 * math::kDeg2Rad), 1e-4f);
        EXPECT_LT(glm::length(rig->transform()->position() - anchor->transform()->position()),
                  1e-5f);

        input.TouchUp(1);
        // Half a second at 72 degrees per second takes off 36 of the 70 degrees, leaving 34.
        Frame(30);  // 72 degrees per second
        EXPECT_NEAR(rig->intYaw(), 34 * side, 0.01f);
        // The remaining 34 degrees need about 29 frames at 1.2 degrees each. The last step has to
        // be cut short at exactly 0, or the view would swing past the middle.
        for (int i = 0; i < 40; ++i) {
            Frame();
            EXPECT_GE(rig->intYaw() * side, 0);
        }
        EXPECT_EQ(rig->intYaw(), 0);
        engine::Destroy(rig->gameObject());
        Frame();
    }
}

TEST_F(RigTest, InteriorWithLookDisabledSitsOnTheMountTurnedAndScaled) {
    truck->transform()->SetLocalScale(Vector3(2));
    anchor->transform()->SetLocalRotation(math::Euler(0, 90, 0));
    CameraModesController* rig = MakeRig(true, [](CameraModesController& r) {
        r.startMode = CamMode::Interior;
        r.interiorLookEnabled = false;
        r.interiorYawSensitivity = 100;
        r.interiorPosOffset = {0, 0, 1};
        r.interiorEuler = {10, 0, 0};
    });
    input.TouchDown(1, {960, 500});
    Frame();
    for (int i = 1; i <= 5; ++i) {
        input.TouchMove(1, {960.0f + 100 * i, 500});
        Frame();
        EXPECT_EQ(rig->intYaw(), 0);
        EXPECT_EQ(rig->intYawVel(), 0);
    }
    // Mount at (1, 4, 2); the offset (0, 0, 1) turned to +x and doubled.
    EXPECT_LT(glm::length(rig->transform()->position() - Vector3(3, 4, 2)), 1e-4f);
    EXPECT_LT(math::Angle(rig->transform()->rotation(), math::Euler(10, 90, 0)), 0.01f);
}

TEST_F(RigTest, MouseTurnsFromOpenScreenAndTheRightButtonAlsoFromAControl) {
    UseMouseOnly();
    struct Case {
        const char* name;
        CamMode mode;
        int button;
        Vector2 press;
        bool turns;
    };
    const Vector2 control(200, 200), open(960, 540);
    // The left button obeys the controls in both views. The right button turns only the orbit and
    // does so even when pressed on a control.
    const Case cases[] = {
        {"orbit, left on open screen", CamMode::Orbit, 0, open, true},
        {"orbit, left on a control", CamMode::Orbit, 0, control, false},
        {"orbit, right on a control", CamMode::Orbit, 1, control, true},
        {"orbit, middle", CamMode::Orbit, 2, open, false},
        {"interior, left on open screen", CamMode::Interior, 0, open, true},
        {"interior, left on a control", CamMode::Interior, 0, control, false},
        {"interior, right", CamMode::Interior, 1, open, false},
    };
    engine::RectTransform* area = MakeControl(control, {200, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraModesController* rig = InputRig(c.mode);
        rig->uiIgnoreAreas = {area};
        // The pointer reaches the press point a frame before the button goes down, so that jump is
        // not part of the drag.
        input.MoveMouse(c.press);
        Frame();
        input.PressMouse(c.button);
        Frame();
        // Pressing either of the first two buttons on a control sets the lock, even in the
        // right-button case that still turns the orbit.
        EXPECT_EQ(rig->mouseLockedByUI(), c.button < 2 && c.press == control);
        input.MoveMouse(c.press + Vector2(100, 0));
        Frame();
        // "Mouse X" is 0.1 per pixel: 10 x 120 x 0.1 / 60 = 2 degrees per second.
        const float turned = c.mode == CamMode::Orbit ? rig->yawVel() : rig->intYawVel();
        // The interior value is the orbit's 2 degrees per second times interiorYawSensitivity,
        // 0.6.
        const float expected = c.mode == CamMode::Orbit ? 2.0f : 1.2f;
        EXPECT_NEAR(turned, c.turns ? expected : 0, 1e-5f);
        input.ReleaseMouse(c.button);
        Frame();
        EXPECT_FALSE(rig->mouseLockedByUI());
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, ZoomStaysWithinItsLimitsAndTheDistanceEasesAtRateTen) {
    UseMouseOnly();
    CameraModesController* rig = MakeRig(
        true, [](CameraModesController& r) { r.startMode = CamMode::Orbit; },
        Pivot() + Back(15, 0) * 7.5f);
    const float ease = 1 - std::exp(-10 * kDt);
    // Scrolling up zooms in by 8 units per notch and second: 100 notches ask for 13.3 units, which
    // takes 7.5 to the limit of 3, and -200 ask for 26.7, which ends at 20. The target jumps there
    // at once while the current distance covers about 15 percent of the gap per frame, from 7.5 to
    // 6.81 in the first.
    for (float notches : {100.0f, -200.0f}) {
        const float before = rig->currDist();
        input.Scroll(notches);
        Frame();
        const float limit = notches > 0 ? 3.0f : 20.0f;
        EXPECT_EQ(rig->orbitDistance, limit);
        EXPECT_NEAR(rig->currDist(), before + (limit - before) * ease, 1e-4f);
    }
    input.Scroll(0.5f);
    Frame();
    EXPECT_NEAR(rig->orbitDistance, 20 - 8 * 0.5f * kDt, 1e-5f);
}

TEST_F(RigTest, TheChaseFollowsTheHorizontalVelocityOnlyWhenClearlyMoving) {
    auto* body = truck->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    struct Case {
        const char* name;
        float truck_yaw;
        Vector3 velocity;
        bool align;
        Vector3 direction;
    };
    const Case cases[] = {
        {"standing", 0, {0, 0, 0}, true, {0, 0, 1}},
        {"slower than the threshold", 0, {0.4f, 0, 0.1f}, true, {0, 0, 1}},
        {"only vertical", 0, {0, -3, 0}, true, {0, 0, 1}},
        {"sliding sideways", 0, {5, 0, 0}, true, {1, 0, 0}},
        {"reversing", 90, {-4, 1, 0}, true, {-1, 0, 0}},
        {"alignment off", 0, {5, 0, 0}, false, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        truck->transform()->SetPositionAndRotation({0, 0, 0}, math::Euler(0, c.truck_yaw, 0));
        body->SetVelocity(c.velocity);
        CameraModesController* rig = MakeRig(true, [&](CameraModesController& r) {
            r.tpFollowPosDamp = 1e6f;
            r.tpFollowRotDamp = 1e6f;
            r.tpAlignWithVelocity = c.align;
        });
        Frame();
        const Vector3 root = truck->transform()->position();
        const Vector3 camera = rig->transform()->position();
        const Vector3 expected = root + math::LookRotation(c.direction) * Vector3(0, 3, -7.5f);
        EXPECT_LT(glm::length(camera - expected), 1e-3f);
        const Vector3 look = root + Vector3(0, 1.8f, 0) + c.direction * 6.0f - camera;
        EXPECT_LT(glm::length(rig->transform()->forward() - math::Normalize(look)), 1e-3f);
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, TheChasePivotSitsAtLeastOneAndAHalfAboveTheRoot) {
    // The expected heights are the larger of 1.5 and 0.6 times the offset's height: 3 gives 1.8
    // and 5 gives 3, while 1 and -2 fall back to 1.5.
    const struct { float offset_y, pivot_y; } cases[] = {{3, 1.8f}, {1, 1.5f}, {-2, 1.5f}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset_y);
        CameraModesController* rig = MakeRig(true, [&](CameraModesController& r) {
            r.tpLocalOffset = {0, c.offset_y, -7.5f};
            // Without look-ahead the camera aims at the pivot itself, so its forward direction
            // reveals the pivot's height.
            r.tpLookAhead = 0;
            r.tpFollowPosDamp = 1e6f;
            r.tpFollowRotDamp = 1e6f;
        });
        Frame();
        const Vector3 camera = rig->transform()->position();
        const Vector3 toward = math::Normalize(Vector3(0, c.pivot_y, 0) - camera);
        EXPECT_LT(glm::length(rig->transform()->forward() - toward), 1e-4f);
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, AWallPullsTheChaseCameraGraduallyToJustShortOfTheHit) {
    // A wall behind the truck, its face at z = -3.5.
    GameObject* wall = MakeStaticBox({0, 2, -4}, {10, 6, 1}, 8);
    const Vector3 pivot(0, 1.8f, 0), desired(0, 3, -7.5f);
    // The way from pivot to camera is (0, 1.2, -7.5), so direction.z is about -0.987 and the
    // sphere touches after 3.28 / 0.987 = 3.32 units. The camera rests 0.02 short of that, near
    // (0, 2.32, -3.26).
    const Vector3 direction = math::Normalize(desired - pivot);
    // The sphere's centre stops 0.22 in front of the face.
    const float hit = (3.5f - 0.22f) / -direction.z;
    const Vector3 safe = pivot + direction * (hit - 0.02f);
    struct Case {
        const char* name;
        int mask;
        Vector3 rest;
    };
    const Case cases[] = {
        {"the wall's layer in the mask", -1, safe},
        {"the wall's layer left out", ~(1 << 8), desired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraModesController* rig = MakeRig(
            true, [&](CameraModesController& r) { r.collisionMask = c.mask; }, desired);
        Frame();
        // The camera starts at the desired point, 4.3 units from the safe one. After one frame it
        // must have come closer without having arrived; a snap to the wall would leave nothing.
        if (c.mask == -1) {
            const float left = glm::length(rig->transform()->position() - safe);
            EXPECT_GT(left, 0.5f);
            EXPECT_LT(left, glm::length(desired - safe));
        }
        Frame(300);
        EXPECT_LT(glm::length(rig->transform()->position() - c.rest), 2e-3f);
        engine::Destroy(rig->gameObject());
    }
    engine::Destroy(wall);
}

TEST_F(RigTest, ACameraOnThePivotStaysThereWithItsRotation) {
    // The desired point is the pivot itself, inside a box, and there is nothing to look at.
    MakeStaticBox({0, 1.5f, 0}, {4, 4, 4});
    const Quaternion turned = math::Euler(10, 40, 0);
    CameraModesController* rig = MakeRig(true,
                                         [](CameraModesController& r) {
                                             r.tpLocalOffset = {0, 1.5f, 0};
                                             r.tpLookAhead = 0;
                                         },
                                         {0, 1.5f, 0});
    rig->transform()->SetRotation(turned);
    Frame(5);
    EXPECT_LT(glm::length(rig->transform()->position() - Vector3(0, 1.5f, 0)), 1e-5f);
    EXPECT_LT(math::Angle(rig->transform()->rotation(), turned), 1e-3f);
}

TEST_F(RigTest, ATruckOnItsNoseKeepsTheCameraFinite) {
    GameObject* nose = world().CreateObject("Nose");
    nose->transform()->SetRotation(math::Euler(90, 0, 0));
    for (CamMode mode : {CamMode::Interior, CamMode::ThirdPerson, CamMode::Orbit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        CameraModesController* rig = MakeRig(false, [&](CameraModesController& r) {
            r.startMode = mode;
            r.playerRoot = nose->transform();
            r.tpLookAhead = 0;
        });
        Frame(20);
        EXPECT_TRUE(Finite(rig->transform()->position()));
        EXPECT_TRUE(Finite(rig->transform()->rotation()));
        if (mode == CamMode::Interior) {
            EXPECT_LT(glm::length(rig->transform()->forward() - Vector3(0, -1, 0)), 1e-4f);
        }
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, WithoutATruckOrAKnownModeTheCameraStaysPut) {
    const Vector3 at(4, 5, 6);
    const Quaternion turned = math::Euler(0, 30, 0);
    const struct {
        const char* name;
        bool bound;
        int mode;
    } cases[] = {{"unbound", false, 2}, {"mode 0", true, 0}, {"mode 4", true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraModesController* rig = MakeRig(c.bound, {}, at);
        rig->SetMode(c.mode);
        rig->transform()->SetRotation(turned);
        Frame(3);
        EXPECT_EQ(rig->transform()->position(), at);
        EXPECT_EQ(rig->transform()->rotation(), turned);
        engine::Destroy(rig->gameObject());
    }
}

TEST_F(RigTest, AtTimeScaleZeroTheOrbitTurnsButTheCameraHoldsStill) {
    CameraModesController* rig = MakeRig(
        true, [](CameraModesController& r) { r.startMode = CamMode::Orbit; },
        Pivot() + Back(15, 0) * 7.5f);
    Frame();
    const Vector3 at = rig->transform()->position();
    engine::Time::SetTimeScale(0);
    input.TouchDown(1, {900, 500});
    Frame();
    input.TouchMove(1, {1400, 500});
    Frame(3);
    EXPECT_GT(rig->currYaw(), 0);
    EXPECT_EQ(rig->transform()->position(), at);
}

}  // namespace
}  // namespace game
