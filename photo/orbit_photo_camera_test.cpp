#include "photo/orbit_photo_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "photo/photo_camera_mouse.h"
#include "photo/photo_test_scene.h"
#include "platform/core/math.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;
using photo_test::kDt;
namespace math = engine::math;

// A drag step of one pixel in a frame of kDt.
constexpr float kDegreesPerPixel = 120 * kDt * 0.1f;

class OrbitTest : public photo_test::PhotoTest {
  protected:
    // For tests content with the default fields: the goals are already seeded when the rig is
    // returned.
    OrbitPhotoCamera* On() {
        OrbitPhotoCamera* rig = MakePhotoCamera();
        rig->gameObject()->SetActive(true);
        return rig;
    }
};

TEST_F(OrbitTest, SlidersSetGoalsInsideTheLimitsAndTheFieldOfViewAtOnce) {
    OrbitPhotoCamera* rig = On();
    // At t = 0.5 the distance is 2 + 0.5 * 28 = 16 and the height -2 + 0.5 * 7 = 1.5. The values 3
    // and -1 must act like 1 and 0.
    const struct {
        float t, distance, height, x;
    } cases[] = {
        {1, 2, 5, 5}, {0, 30, -2, -5}, {0.5f, 16, 1.5f, 0}, {3, 2, 5, 5}, {-1, 30, -2, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        rig->SetZoom01(c.t);
        rig->SetHeight01(c.t);
        rig->SetX01(c.t);
        EXPECT_FLOAT_EQ(rig->targetDistance(), c.distance);
        EXPECT_FLOAT_EQ(rig->targetHeight(), c.height);
        EXPECT_FLOAT_EQ(rig->targetX(), c.x);
    }
    // The default limits are 20 and 80. No frame runs in between, which shows that the change is
    // immediate.
    for (auto [fov, want] : {std::pair{100.0f, 80.0f}, {10.0f, 20.0f}, {45.0f, 45.0f}}) {
        rig->SetFOV(fov);
        EXPECT_FLOAT_EQ(rig->cam->fieldOfView, want);
    }
    rig->distance = 2;
    EXPECT_FLOAT_EQ(rig->GetZoom01(), 1);
    // With no range left, Fraction falls back to 0, which reads as full zoom here and as the
    // lowest height below.
    rig->minDistance = rig->maxDistance = 5;
    EXPECT_FLOAT_EQ(rig->GetZoom01(), 1);
    rig->minHeight = rig->maxHeight = 1;
    EXPECT_FLOAT_EQ(rig->GetHeight01(), 0);
}

TEST_F(OrbitTest, TheCameraCirclesThePivotAndLooksAtIt) {
    OrbitPhotoCamera* rig = MakePhotoCamera();
    rig->yaw = 30;
    rig->pitch = 25;
    rig->distance = 10;
    rig->heightOffset = 1.5f;
    rig->xOffset = -2;
    rig->gameObject()->SetActive(true);
    truck->transform()->SetRotation(math::Euler(0, 90, 0));  // plays no part
    Frame();
    const Vector3 pivot = Vector3(10, 0, 20) + Vector3(-2, 1.5f, 0);
    const Vector3 want = pivot + math::Euler(25, 30, 0) * Vector3(0, 0, -1) * 10.0f;
    const Vector3 at = rig->transform()->position();
    EXPECT_NEAR(glm::length(at - want), 0, 1e-3);
    const Vector3 forward = rig->transform()->rotation() * Vector3(0, 0, 1);
    EXPECT_NEAR(glm::length(forward - glm::normalize(pivot - at)), 0, 1e-4);
}

TEST_F(OrbitTest, OneFingerOrbitsWithLimitsOnThePitchAndNoneOnTheYaw) {
    OrbitPhotoCamera* rig = On();
    input.TouchDown(1, {500, 500});
    Frame();
    EXPECT_TRUE(rig->dragging());
    input.TouchMove(1, {510, 500});
    Frame();
    // The touch-down only stored the start position, so exactly the 10 pixels of the move count.
    EXPECT_NEAR(rig->targetYaw(), 10 * kDegreesPerPixel, 1e-4);
    // Just above zero is all that is asked, since the current yaw is still on its way to the goal.
    EXPECT_GT(rig->yaw, 0);
    // Long drags: upward lowers the camera to its limit, downward raises it; yaw is unwrapped.
    for (int i = 0; i < 40; ++i) {
        input.TouchMove(1, {510.0f + 200 * (i + 1), 500.0f + 100 * (i + 1)});
        Frame();
    }
    EXPECT_FLOAT_EQ(rig->targetPitch(), -10);
    EXPECT_GT(rig->targetYaw(), 360);
    for (int i = 0; i < 40; ++i) {
        // Starts from (8510, 4500), where the first loop ended, so only the pitch is dragged.
        input.TouchMove(1, {8510, 4500.0f - 200 * (i + 1)});
        Frame();
    }
    EXPECT_FLOAT_EQ(rig->targetPitch(), 80);
    input.TouchUp(1);
    Frame();
    EXPECT_FALSE(rig->dragging());
}

TEST_F(OrbitTest, FingersFromTheInterfaceAndHeldControlsNeverMoveTheCamera) {
    OrbitPhotoCamera* rig = On();
    MakeControl({100, 100}, {200, 200}, "Slider");
    // A goal of 16 lies well inside the limits 2 and 30, so a pinch either way would show.
    rig->SetZoom01(0.5f);
    // With a known density, only the interface guard can be what holds the pinch back.
    input.SetScreen(1920, 1080, 160);
    // A finger that lands on a slider and slides over the scene never orbits; while it stays,
    // a second finger elsewhere neither orbits nor pinches.
    input.TouchDown(1, {100, 100});
    Frame();
    input.TouchMove(1, {900, 600});
    Frame();
    input.TouchDown(2, {1200, 500});
    Frame();
    input.TouchMove(2, {1500, 500});
    input.TouchMove(1, {600, 600});
    Frame();
    EXPECT_FLOAT_EQ(rig->targetYaw(), 0);
    EXPECT_FLOAT_EQ(rig->targetDistance(), 16);
    // Finger 2 landed off the interface, so only finger 1 is recorded.
    EXPECT_EQ(rig->uiTouchIds().size(), 1u);
    input.TouchUp(1);
    input.TouchUp(2);
    // The frame that sees the lifted fingers also drops their ids; without it the next drag would
    // be blocked.
    Frame();
    EXPECT_TRUE(rig->uiTouchIds().empty());

    // A held control ends a drag and blocks the pinch.
    input.TouchDown(3, {900, 500});
    Frame();
    ASSERT_TRUE(rig->dragging());
    MakeControl({1800, 100}, {100, 100}, "Pedal")->AddComponent<UIInputLocker>();
    // The mouse holds the pedal, so finger 3 stays the only touch and the locker alone has to end
    // the drag.
    input.MoveMouse({1800, 100});
    input.PressMouse(0);
    Frame();
    ASSERT_TRUE(UIInputLocker::AnyActive());
    input.TouchMove(3, {1000, 500});
    Frame();
    EXPECT_FALSE(rig->dragging());
    EXPECT_FLOAT_EQ(rig->targetYaw(), 0);
}

TEST_F(OrbitTest, AnInterfaceTouchWhoseEndWasMissedBlocksNoLaterFinger) {
    OrbitPhotoCamera* rig = On();
    MakeControl({100, 100}, {200, 200}, "Button");
    // The touch on the button leaves photo mode; the finger is lifted while the camera is off.
    input.TouchDown(1, {100, 100});
    Frame();
    ASSERT_EQ(rig->uiTouchIds().size(), 1u);
    rig->gameObject()->SetActive(false);
    input.TouchUp(1);
    Frame();
    rig->gameObject()->SetActive(true);
    // The next finger gets the same id and drags on open screen at once.
    input.TouchDown(2, {900, 500});
    Frame();
    EXPECT_TRUE(rig->uiTouchIds().empty());
    EXPECT_TRUE(rig->dragging());
    input.TouchMove(2, {910, 500});
    Frame();
    EXPECT_FLOAT_EQ(rig->targetYaw(), 10 * kDegreesPerPixel);
}

TEST_F(OrbitTest, SpreadingTwoFingersBringsTheCameraNearerUnlessTheDensityIsUnknown) {
    for (float dpi : {160.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(dpi);
        input.SetScreen(1920, 1080, dpi);
        OrbitPhotoCamera* rig = On();
        input.TouchDown(1, {800, 500});
        input.TouchDown(2, {1000, 500});
        Frame();
        // The gap grows from 200 to 360 pixels. The goal would go from 8 to 8 - 16 = -8, so the
        // near limit of 2 is what shows.
        input.TouchMove(1, {720, 500});
        input.TouchMove(2, {1080, 500});
        Frame();
        // 160 pixels more at 160 dpi: one inch, 8 x 2 world units nearer.
        EXPECT_FLOAT_EQ(rig->targetDistance(), dpi > 0 ? 2 : 8);
        // Dividing by a density of 0 would give an infinite pinch, and that must not reach the
        // distance.
        EXPECT_TRUE(std::isfinite(rig->distance));
        input.TouchUp(1);
        input.TouchUp(2);
        Frame();
        // Each round makes its own rig, so the old one is switched off before the next touches.
        rig->gameObject()->SetActive(false);
    }
}

TEST_F(OrbitTest, AFrameOfNoTimeGlidesNothingAndAVeryLongOneJumpsWithoutOvershoot) {
    OrbitPhotoCamera* rig = On();
    rig->SetZoom01(1);
    rig->SetHeight01(1);
    // A frame time of 0 makes Step 0, so the goals are set but nothing moves.
    Frame(1, 0);
    EXPECT_FLOAT_EQ(rig->distance, 8);
    EXPECT_FLOAT_EQ(rig->heightOffset, 0);
    // Here the exponential vanishes and Step is 1, which lands each value exactly on its goal.
    Frame(1, 1000);
    EXPECT_FLOAT_EQ(rig->distance, 2);
    EXPECT_FLOAT_EQ(rig->heightOffset, 5);
}

TEST_F(OrbitTest, WithoutATargetOrACameraItStaysAndIgnoresTouches) {
    for (bool withTarget : {false, true}) {
        OrbitPhotoCamera* rig = MakePhotoCamera(withTarget);
        // Done before enabling, because OnEnable takes a camera from the same object when none is
        // set.
        if (withTarget)
            engine::Destroy(rig->GetComponent<engine::Camera>());
        rig->gameObject()->SetActive(true);
        const Vector3 at = rig->transform()->position();
        MakeControl({100, 100}, {100, 100}, "Button");
        input.TouchDown(1, {100, 100});
        Frame();
        input.TouchMove(1, {300, 300});
        Frame();
        input.TouchUp(1);
        Frame();
        // LateUpdate returns before UpdateUiGuards, so even a finger landing on the button isn't
        // recorded.
        EXPECT_TRUE(rig->uiTouchIds().empty());
        EXPECT_FLOAT_EQ(rig->targetYaw(), 0);
        EXPECT_EQ(rig->transform()->position(), at);
    }
}

TEST_F(OrbitTest, TheMouseOrbitsAndZoomsOffTheInterfaceOnly) {
    OrbitPhotoCamera* rig = MakePhotoCamera();
    rig->gameObject()->AddComponent<PhotoCameraMouse>();
    rig->gameObject()->SetActive(true);
    input.SetDevices(false, true);
    MakeControl({100, 100}, {200, 200}, "Shutter");
    // The pointer is placed over the scene before the press, so only the 30 pixels moved while
    // pressed count.
    input.MoveMouse({900, 500});
    Frame();
    input.PressMouse(0);
    Frame();
    input.MoveMouse({930, 500});
    Frame();
    EXPECT_NEAR(rig->targetYaw(), 30 * kDegreesPerPixel, 1e-4);
    input.Scroll(1);
    Frame();
    // One scroll step acts like a pinch of 0.3 inches: 8 - 4.8 = 3.2, inside the limits.
    EXPECT_FLOAT_EQ(rig->targetDistance(), 8 - 0.3f * 8 * 2);
    input.ReleaseMouse(0);
    Frame();
    // A press that began on the interface never orbits.
    const float yaw = rig->targetYaw();
    input.MoveMouse({100, 100});
    Frame();
    input.PressMouse(0);
    Frame();
    input.MoveMouse({900, 400});
    Frame();
    EXPECT_FLOAT_EQ(rig->targetYaw(), yaw);
}

}  // namespace
}  // namespace game
