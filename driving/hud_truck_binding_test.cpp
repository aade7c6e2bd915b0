/*
 * Checks which objects the binding reaches and which it leaves alone. Most tests build a small
 * interface in code, wake it through its root and read back the references the widgets received.
 * The last one loads a scene instead, so that the event travels through listeners declared in data
 * to a probe component defined here. Captured logs tell a missing controller, which warns, from a
 * missing truck, which stays silent.
 */
#include "driving/hud_truck_binding.h"

#include <gtest/gtest.h>

#include "cameras/camera_modes_controller.h"
#include "driving/controls_test_support.h"
#include "driving/mobile_car_input.h"
#include "driving/steering_wheel_ui.h"
#include "driving/steering_wheel_ui_polar.h"

namespace game {

// A widget of another folder, bound through the binding's event in scene data.
class TruckFollowerProbe : public engine::Component {
  public:
    engine::Ref<engine::GameObject> followed;
    int calls = 0;
    void Follow(engine::GameObject* truck) {
        followed = truck;
        ++calls;
    }
    // Only the method is registered, not the fields, so a non-null followed can come only from a
    // call to Follow.
    static void Fields(engine::TypeBuilder<TruckFollowerProbe>& t) {
        t.Method("Follow", &TruckFollowerProbe::Follow);
    }
};
ENGINE_REGISTER_COMPONENT(TruckFollowerProbe);

namespace {

using engine::GameObject;

// An interface made inactive, its widgets added, the binding pointed at a truck, then woken as a
// scene load wakes it: the root first.
class HudTruckBindingTest : public ::testing::Test {
  protected:
    // Null is allowed and gives an interface without a truck. Every widget must exist before the
    // final SetActive, because the binding searches its children just once.
    void Build(GameObject* truck) {
        hud = world().CreateObject("Hud");
        // Keeps Awake from running while the tree is incomplete; otherwise the binding would wake
        // before its truck is set on the next line.
        hud->SetActive(false);
        hud->AddComponent<HudTruckBinding>()->truck = truck;
        rig = world()
                  .CreateObject("Main Camera", hud->transform())
                  ->AddComponent<CameraModesController>();
        input = world().CreateObject("Input", hud->transform())->AddComponent<MobileCarInput>();
        GameObject* panel = world().CreateObject("WheelPanel", hud->transform());
        // Stays inactive even after the root is woken, so the wheel below it is found only by a
        // search that includes inactive objects.
        panel->SetActive(false);
        wheel = world().CreateObject("Wheel", panel->transform())->AddComponent<SteeringWheelUI>();
        polar = world()
                    .CreateObject("Polar", panel->transform())
                    ->AddComponent<SteeringWheelUI_Polar>();
        // Has no parent, so a search from the interface's root must miss it.
        outside = world().CreateObject("Elsewhere")->AddComponent<MobileCarInput>();
        hud->SetActive(true);
    }
    engine::World& world() { return test.world(); }

    engine::TestEngine test;
    GameObject* hud = nullptr;
    CameraModesController* rig = nullptr;
    MobileCarInput* input = nullptr;
    SteeringWheelUI* wheel = nullptr;
    SteeringWheelUI_Polar* polar = nullptr;
    MobileCarInput* outside = nullptr;
};

TEST_F(HudTruckBindingTest, HandsTheTruckToEveryWidgetBelowIt) {
    GameObject* truck = world().CreateObject("Truck");
    GameObject* body = world().CreateObject("Body", truck->transform());
    // Puts the controller under an inactive child of the truck, the hardest place for the
    // binding's search to find it.
    body->SetActive(false);
    engine::LogCapture log;
    auto* controller = controls_test::MakeTruck(world());
    // MakeTruck creates an object of its own, so it is moved under the body; the truck's root
    // itself carries no controller.
    controller->transform()->SetParent(body->transform());
    Build(truck);
    EXPECT_EQ(rig->playerRoot.get(), truck->transform());
    EXPECT_EQ(input->controller.get(), controller);
    EXPECT_EQ(wheel->controller.get(), controller);
    // The polar wheel is bound only by its own scene data, and nothing outside the interface.
    EXPECT_EQ(polar->controller.get(), nullptr);
    EXPECT_EQ(outside->controller.get(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(HudTruckBindingTest, ATruckWithoutAControllerIsOnlyFollowed) {
    engine::LogCapture log;
    GameObject* truck = world().CreateObject("Crate");
    Build(truck);
    EXPECT_EQ(rig->playerRoot.get(), truck->transform());
    EXPECT_EQ(input->controller.get(), nullptr);
    EXPECT_EQ(wheel->controller.get(), nullptr);
    // The warning names the truck's object, hence the distinct name Crate.
    EXPECT_TRUE(log.HasContaining(engine::LogLevel::Warning, "Crate has no SimpleCarController"));
}

TEST_F(HudTruckBindingTest, WithoutATruckNothingIsBound) {
    engine::LogCapture log;
    Build(nullptr);
    EXPECT_EQ(rig->playerRoot.get(), nullptr);
    EXPECT_EQ(input->controller.get(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

// Google Test wants a single fixture class per suite, so the scene test gets its own.
class HudTruckBindingSceneTest : public controls_test::ControlsSceneTest {};

TEST_F(HudTruckBindingSceneTest, SceneDataListenersGetTheTruckOnce) {
    Load("HudBinding");
    GameObject* truck = Find("Truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(FindComponent<MobileCarInput>("Input")->controller.get(),
              truck->GetComponent<SimpleCarController_Mobile>());
    auto* follower = FindComponent<TruckFollowerProbe>("Follower");
    EXPECT_EQ(follower->followed.get(), truck);
    // Loading also steps a frame, so a count of one shows that the event is not raised again by
    // that update.
    EXPECT_EQ(follower->calls, 1);
}

}  // namespace
}  // namespace game
