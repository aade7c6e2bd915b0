// The driving interface template as the scenes use it: loaded over a truck, pressed through
// scripted touches and the event system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/hud_test_scene.h"
#include "cameras/camera_mode_button.h"
#include "cameras/camera_modes_controller.h"
#include "driving/mobile_car_input.h"
#include "driving/steering_wheel_ui.h"
#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_player_arrow_ui.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;

// Paths below the interface's root object, as Hud() takes them. One that matches nothing gives a
// null object, and Centre() then fails the test.
constexpr const char* kWheel = "Canvas/SteeringWheel/Wheel";
constexpr const char* kLeft = "Canvas/SteerButtons/SteerLeft";
constexpr const char* kRight = "Canvas/SteerButtons/SteerRight";
constexpr const char* kThrottle = "Canvas/Pedals/Throttle";
constexpr const char* kBrake = "Canvas/Pedals/Brake";
constexpr const char* kHandbrake = "Canvas/Pedals/Handbrake";
constexpr const char* kGear = "Canvas/Pedals/Gear";
constexpr const char* kCamera = "Canvas/CameraButton";
constexpr const char* kSteerMode = "Canvas/Settings/SteerMode";
constexpr const char* kMap = "Canvas/Minimap";
constexpr const char* kZoomIn = "Canvas/MinimapZoom/ZoomIn";
constexpr const char* kZoomOut = "Canvas/MinimapZoom/ZoomOut";

// Presses with finger 1 and runs a frame after each change, so the interface sees the touch go
// down and come up in separate frames. A test must release before it presses again, as both use
// the same finger.
class DrivingHudTest : public hud_test::HudSceneTest {
  protected:
    // The objects of the driving canvas that carry a locker, inactive ones included (photo
    // mode's controls have a canvas of their own, shown while the driving camera is off).
    std::vector<GameObject*> Controls() {
        std::vector<GameObject*> out;
        for (UIInputLocker* l : Hud("Canvas")->GetComponentsInChildren<UIInputLocker>(true))
            out.push_back(l->gameObject());
        return out;
    }
    void Press(const std::string& path) {
        input.TouchDown(1, Centre(path));
        test.Step();
    }
    void Release() {
        input.TouchUp(1);
        test.Step();
    }
};

// Checks the bindings after loading: the input, the wheel and the camera must all point at the one
// truck, and each control must be among the areas the camera ignores.
TEST_F(DrivingHudTest, EveryControlIsBoundAndKeptFromTheCamera) {
    Load();
    EXPECT_EQ(HudComponent<MobileCarInput>("Input")->controller.get(), truck);
    EXPECT_EQ(HudComponent<SteeringWheelUI>(kWheel)->controller.get(), truck);
    auto* rig = HudComponent<CameraModesController>("Main Camera");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->playerRoot.get(), truck->transform());
    auto* button = HudComponent<CameraModeButton>(kCamera);
    EXPECT_EQ(button->cameraController.get(), rig);
    EXPECT_EQ(button->uiLabel->text, "Third");

    const std::vector<GameObject*> controls = Controls();
    // A fixed count, so that the loop can't pass by finding few controls or none; a control added
    // to the canvas changes it.
    EXPECT_EQ(controls.size(), 16u);
    for (GameObject* control : controls) {
        // Compared by address: the camera's list must hold this very rect, not one of the same
        // size.
        const auto* rect = control->GetComponent<engine::RectTransform>();
        EXPECT_TRUE(std::any_of(rig->uiIgnoreAreas.begin(), rig->uiIgnoreAreas.end(),
                                [&](const auto& area) { return area.get() == rect; }))
            << control->name() << " moves the camera";
    }
}

TEST_F(DrivingHudTest, HoldingTheThrottlePedalDrivesTheTruck) {
    Load();
    Press(kThrottle);
    EXPECT_EQ(truck->throttle(), 1);
    // AnyActive asks about the whole interface, not this pedal alone, so a lock left on after the
    // release would show below.
    EXPECT_TRUE(UIInputLocker::AnyActive());
    test.StepSeconds(2);
    EXPECT_GT(ForwardSpeed(), 1.5f);
    Release();
    EXPECT_EQ(truck->throttle(), 0);
    EXPECT_FALSE(UIInputLocker::AnyActive());
}

// One control, the stored steering mode whose panel shows it (0 the wheel, 1 the buttons), and a
// question to the truck that must be true while held and false after.
struct ControlCase {
    const char* path;
    int mode;
    std::function<bool(const SimpleCarController_Mobile&)> held;
};

TEST_F(DrivingHudTest, EachControlReachesTheTruckWhileHeld) {
    const std::vector<ControlCase> cases = {
        {kBrake, 0, [](const auto& c) { return c.brakeHeld(); }},
        {kHandbrake, 0, [](const auto& c) { return c.handbrakeHeld(); }},
        {kRight, 1, [](const auto& c) { return c.steerAxis() > 0.5f; }},
        {kLeft, 1, [](const auto& c) { return c.steerAxis() < -0.5f; }},
    };
    for (const ControlCase& k : cases) {
        SCOPED_TRACE(k.path);
        // Loaded again for each case: the stored mode has to be in place before the interface
        // loads, and `truck` points into the scene loaded last.
        Load(k.mode);
        Press(k.path);
        // Half a second either way, as the steering axis is checked against 0.5 and may take time
        // to get there and back.
        test.StepSeconds(0.5f);
        EXPECT_TRUE(k.held(*truck));
        Release();
        test.StepSeconds(0.5f);
        EXPECT_FALSE(k.held(*truck));
    }
}

TEST_F(DrivingHudTest, TheGearButtonShowsTheGearItPutsIn) {
    Load();
    GameObject* drive = Hud(std::string(kGear) + "/Drive");
    GameObject* reverse = Hud(std::string(kGear) + "/Reverse");
    EXPECT_TRUE(drive->ActiveSelf());
    EXPECT_FALSE(reverse->ActiveSelf());
    // Pressed and dragged off before the release: still one change, and face and gear agree.
    Press(kGear);
    input.TouchMove(1, Centre(kGear) + Vector2(-400, 0));
    test.Step();
    Release();
    EXPECT_TRUE(truck->reverseGear());
    EXPECT_FALSE(drive->ActiveSelf());
    EXPECT_TRUE(reverse->ActiveSelf());
    Press(kGear);
    Release();
    EXPECT_FALSE(truck->reverseGear());
    EXPECT_TRUE(drive->ActiveSelf());
}

// The keyboard's R is the gear button's key: faces and gear agree however the presses mix
// (the truck's own reverse key is unset in the interface's scenes).
TEST_F(DrivingHudTest, TheReverseKeyAndTheGearButtonKeepFaceAndGearTogether) {
    Load();
    GameObject* drive = Hud(std::string(kGear) + "/Drive");
    GameObject* reverse = Hud(std::string(kGear) + "/Reverse");
    const std::vector<std::pair<const char*, std::function<void()>>> presses = {
        {"R down, then up",
         [&] {
             input.PressKey(engine::KeyCode::R);
             test.Step();
             input.ReleaseKey(engine::KeyCode::R);
             test.Step();
         }},
        {"R tapped within a frame",
         [&] {
             input.TapKey(engine::KeyCode::R);
             test.Step();
         }},
        {"the button",
         [&] {
             Press(kGear);
             Release();
         }},
        {"R held over physics steps",
         [&] {
             input.PressKey(engine::KeyCode::R);
             test.StepSeconds(0.5f);
             input.ReleaseKey(engine::KeyCode::R);
             test.StepSeconds(0.5f);
         }},
    };
    bool expected = false;
    for (int round = 0; round < 2; ++round)
        for (const auto& [what, press] : presses) {
            SCOPED_TRACE(what);
            press();
            expected = !expected;
            test.StepSeconds(0.1f);
            EXPECT_EQ(truck->reverseGear(), expected);
            EXPECT_EQ(reverse->ActiveSelf(), expected);
            EXPECT_EQ(drive->ActiveSelf(), !expected);
        }
}

// A held key shows on the control it stands for, as a finger on it would.
TEST_F(DrivingHudTest, AHeldKeyShowsOnItsControl) {
    const struct {
        engine::KeyCode key;
        const char* path;
        int mode;
        std::function<bool(const SimpleCarController_Mobile&)> held;
    } cases[] = {
        {engine::KeyCode::W, kThrottle, 0, [](const auto& c) { return c.throttle() == 1; }},
        {engine::KeyCode::S, kBrake, 0, [](const auto& c) { return c.brakeHeld(); }},
        {engine::KeyCode::Space, kHandbrake, 0, [](const auto& c) { return c.handbrakeHeld(); }},
        {engine::KeyCode::A, kLeft, 1, [](const auto& c) { return c.steerAxis() < -0.5f; }},
        {engine::KeyCode::D, kRight, 1, [](const auto& c) { return c.steerAxis() > 0.5f; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        Load(k.mode);
        auto* button = HudComponent<engine::Button>(k.path);
        ASSERT_NE(button, nullptr);
        input.PressKey(k.key);
        test.StepSeconds(0.5f);
        EXPECT_EQ(button->CurrentSelectionState(), engine::SelectionState::Pressed);
        EXPECT_TRUE(k.held(*truck));
        input.ReleaseKey(k.key);
        test.StepSeconds(0.5f);
        EXPECT_NE(button->CurrentSelectionState(), engine::SelectionState::Pressed);
        EXPECT_FALSE(k.held(*truck));
        EXPECT_FALSE(UIInputLocker::AnyActive());
    }
}

// The steer buttons' pressed state, drawn as picture colour x tint, is plain to see.
TEST_F(DrivingHudTest, AHeldSteerKeyLightsItsButtonUp) {
    const auto drawn = [&](const char* path) {
        return HudComponent<engine::Graphic>(path)->color *
               HudComponent<engine::Button>(path)->CurrentTint();
    };
    for (const auto& [key, path] :
         {std::pair{engine::KeyCode::A, kLeft}, std::pair{engine::KeyCode::D, kRight}}) {
        SCOPED_TRACE(path);
        Load(1);
        const engine::Vector4 normal = drawn(path);
        input.PressKey(key);
        test.Step();
        const engine::Vector4 pressed = drawn(path);
        const engine::Vector4 d = glm::abs(pressed - normal);
        EXPECT_GT(std::max({d.r, d.g, d.b}), 0.5f);
        input.ReleaseKey(key);
        test.Step();
        EXPECT_EQ(drawn(path), normal);
    }
}

// A mode chosen during a drive waits for the next load, and the menu says so.
TEST_F(DrivingHudTest, AChangedSteerModeIsNotedAsWaitingForTheNextLoad) {
    Load(0);
    GameObject* note = Hud("Canvas/Settings/PendingNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->ActiveSelf());
    auto* dropdown = HudComponent<engine::Dropdown>(kSteerMode);
    dropdown->SetValue(1);
    test.Step();
    EXPECT_TRUE(note->ActiveSelf());
    EXPECT_TRUE(Hud("Canvas/SteeringWheel")->ActiveSelf()) << "the panels stay";
    EXPECT_EQ(HudComponent<engine::Text>("Canvas/Settings/PendingNote/Text")->text,
              "Berlaku saat kota dimuat ulang");
    dropdown->SetValue(0);
    test.Step();
    EXPECT_FALSE(note->ActiveSelf());

    dropdown->SetValue(1);
    Load();
    EXPECT_FALSE(Hud("Canvas/Settings/PendingNote")->ActiveSelf()) << "applied at the load";
    EXPECT_TRUE(Hud("Canvas/SteerButtons")->ActiveSelf());
}

TEST_F(DrivingHudTest, DraggingTheWheelClockwiseSteersRight) {
    Load();
    const Vector2 centre = Centre(kWheel);
    input.TouchDown(1, centre + Vector2(0, 150));
    test.Step();
    for (int i = 1; i <= 10; ++i) {
        // The angle is taken from the right-hand side and y points up: it runs from 90 - 9 = 81
        // degrees down to 0, so the finger goes from the top of the wheel to its right, a
        // clockwise quarter turn.
        const float a = glm::radians(90.0f - 9.0f * static_cast<float>(i));
        input.TouchMove(1, centre + 150.0f * Vector2(std::cos(a), std::sin(a)));
        test.Step();
    }
    test.StepSeconds(0.5f);
    auto* wheel = HudComponent<SteeringWheelUI>(kWheel);
    EXPECT_NEAR(wheel->angle(), 90, 1);
    // 160 degrees stand for full steering here, so a quarter turn gives 90 / 160 = 0.5625.
    EXPECT_NEAR(truck->steerAxis(), 90.0f / 160.0f, 0.01f);
    Release();
    test.StepSeconds(1);
    EXPECT_EQ(wheel->angle(), 0);
}

// On a desktop (a mouse, no touch screen): the wheel turns under the mouse, and the drag leaves
// the orbit camera where it is, while the same drag over open ground turns the view.
TEST_F(DrivingHudTest, AMouseDragOnTheWheelSteersAndLeavesTheCameraAlone) {
    input.SetDevices(false, true);
    // The round in the open is the comparison: it shows that this drag does move the camera,
    // without which the small limit of the first round would say nothing.
    for (const bool on_wheel : {true, false}) {
        SCOPED_TRACE(on_wheel ? "on the wheel" : "in the open");
        Load();
        auto* rig = HudComponent<CameraModesController>("Main Camera");
        rig->SetMode(CamMode::Orbit);
        // Lets the camera come to rest in the new mode, so that `before` holds no leftover motion.
        test.StepSeconds(2);
        const engine::Vector3 before = rig->transform()->position();
        const Vector2 centre = on_wheel ? Centre(kWheel) : Vector2(960, 700);
        input.MoveMouse(centre + Vector2(0, 150));
        test.Step();
        input.PressMouse();
        test.Step();
        for (int i = 1; i <= 10; ++i) {
            const float a = glm::radians(90.0f - 9.0f * static_cast<float>(i));
            input.MoveMouse(centre + 150.0f * Vector2(std::cos(a), std::sin(a)));
            test.Step();
        }
        // Read before the release, after which the wheel turns back to 0.
        const float angle = HudComponent<SteeringWheelUI>(kWheel)->angle();
        input.ReleaseMouse();
        test.StepSeconds(1);
        const float moved = glm::length(rig->transform()->position() - before);
        if (on_wheel) {
            EXPECT_LT(moved, 0.05f);
            EXPECT_GT(angle, 45);
        } else {
            EXPECT_GT(moved, 0.5f);
        }
    }
}

// A stored mode, or none, and what the interface must show for it.
struct ModeCase {
    std::optional<int> stored;
    bool wheel;
    int shown;  // the dropdown's value
};

TEST_F(DrivingHudTest, TheMinimapFollowsTheTruckAndItsControlsZoomIt) {
    Load();
    auto* map = HudComponent<MinimapCameraFollow>("Minimap Camera");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->target.get(), truck->transform()->root());
    EXPECT_EQ(HudComponent<MinimapPlayerArrowUI>(std::string(kMap) + "/Arrow")->player.get(),
              truck->transform()->root());
    EXPECT_FLOAT_EQ(map->camera()->orthographicSize, 60);
    // Two steps in and one out, 5 units each: 60 - 5 - 5 + 5 = 55.
    for (const char* button : {kZoomIn, kZoomIn, kZoomOut}) {
        input.TouchDown(1, Centre(button));
        test.Step();
        input.TouchUp(1);
        test.Step();
    }
    EXPECT_FLOAT_EQ(map->camera()->orthographicSize, 55);
    // The mouse wheel zooms by a step of its own, 55 - 8 = 47, and the pointer is put over the map
    // first.
    input.SetDevices(false, true);
    input.MoveMouse(Centre(kMap));
    test.Step();
    input.Scroll(1);
    test.Step();
    EXPECT_FLOAT_EQ(map->camera()->orthographicSize, 47);
    // A second for the camera to catch up. Height is left out below, as the camera hangs above the
    // truck.
    test.StepSeconds(1);
    const engine::Vector3 above = map->transform()->position();
    const engine::Vector3 root = truck->transform()->root()->position();
    EXPECT_NEAR(above.x, root.x, 0.5f);
    EXPECT_NEAR(above.z, root.z, 0.5f);
}

TEST_F(DrivingHudTest, ThePanelsFollowTheStoredMode) {
    for (const ModeCase& k : {ModeCase{std::nullopt, true, 0}, ModeCase{0, true, 0},
                              ModeCase{1, false, 1}, ModeCase{2, false, 1}}) {
        SCOPED_TRACE(k.stored ? std::to_string(*k.stored) : "none");
        Load(k.stored);
        EXPECT_EQ(Hud("Canvas/SteeringWheel")->ActiveSelf(), k.wheel);
        EXPECT_EQ(Hud("Canvas/SteerButtons")->ActiveSelf(), !k.wheel);
        EXPECT_EQ(HudComponent<engine::Dropdown>(kSteerMode)->value(), k.shown);
        EXPECT_EQ(HudComponent<engine::Text>(std::string(kSteerMode) + "/Caption")->text,
                  k.shown == 0 ? "Steering Wheel" : "Buttons");
    }
}

TEST_F(DrivingHudTest, TheLayoutFitsAnyWindow) {
    struct Screen {
        int width, height;
    };
    for (const Screen s :
         {Screen{1920, 1080}, Screen{1280, 720}, Screen{800, 800}, Screen{720, 1280},
          Screen{2560, 1080}, Screen{640, 360}, Screen{800, 600}, Screen{1080, 2400}}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) +
                         (mode == 0 ? ", wheel" : ", buttons"));
            input.SetScreen(s.width, s.height);
            Load(mode);
            test.Step();
            const float scale = std::min(static_cast<float>(s.height) / 1080.0f,
                                         static_cast<float>(s.width) / 1280.0f);
            EXPECT_NEAR(HudComponent<engine::Canvas>("Canvas")->scaleFactor, scale, 1e-4f);

            std::vector<std::pair<GameObject*, engine::UiRect>> shown;
            for (GameObject* control : Controls()) {
                if (!control->ActiveInHierarchy())
                    continue;
                const auto c = control->GetComponent<engine::RectTransform>()->GetWorldCorners();
                const engine::UiRect r{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
                EXPECT_GE(r.XMin(), 0) << control->name();
                EXPECT_GE(r.YMin(), 0) << control->name();
                EXPECT_LE(r.XMax(), static_cast<float>(s.width)) << control->name();
                EXPECT_LE(r.YMax(), static_cast<float>(s.height)) << control->name();
                for (const auto& [other, o] : shown)
                    EXPECT_FALSE(r.XMin() < o.XMax() && o.XMin() < r.XMax() &&
                                 r.YMin() < o.YMax() && o.YMin() < r.YMax())
                        << control->name() << " overlaps " << other->name();
                shown.emplace_back(control, r);
            }
            EXPECT_EQ(shown.size(), mode == 0 ? 14u : 15u);
        }
    }
}

}  // namespace
}  // namespace game
