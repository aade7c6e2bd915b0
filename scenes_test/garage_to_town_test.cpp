// The game's way from the garage into the town, played through its interface: a player with
// cash saved in the preference file buys the second truck, selects it and drives it in the town,
// where the spawner has put that truck and bound the driving interface, photo mode, the minimap
// and the traffic to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cameras/camera_modes_controller.h"
#include "cameras/chase_camera_framing.h"
#include "driving/mobile_car_input.h"
#include "driving/simple_car_controller_mobile.h"
#include "driving/steering_wheel_ui.h"
#include "garage/garage_truck_selector.h"
#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_player_arrow_ui.h"
#include "photo/orbit_photo_camera.h"
#include "photo/photo_mode_manager.h"
#include "platform/core/file_test_support.h"
#include "platform/data/template.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/traffic/traffic_component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/reset_prefs_button.h"
#include "progress/truck_database.h"
#include "progress/wallet.h"
#include "scenes_test/screen_taps.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

class GarageToTown : public ::testing::Test {
  protected:
    // The game on the preference file as it stands (none: a new player's).
    void Start() {
        test.emplace(engine::TestEngineOptions{
            .assets_root = {}, .project_file = "project.json", .prefs_file = prefs_file});
        input = &engine::ScriptedInputSource::Install(test->engine());
        input->SetScreen(1280, 720, 96);
        db = test->assets().Load<TruckDatabase>("data/TruckDatabase.json").get();
        ASSERT_NE(db, nullptr);
    }
    Vector2 Centre(const char* name) {
        GameObject* go = test->world().FindByName(name);
        EXPECT_NE(go, nullptr) << name;
        if (!go)
            return {-100, -100};
        EXPECT_TRUE(go->ActiveInHierarchy()) << name;
        const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    void Tap(const char* name) {
        const Vector2 at = Centre(name);
        input->TouchDown(3, at);
        test->Step();
        input->TouchUp(3, at);
        test->Step();
    }
    bool Reach(const std::string& scene) { return scene_test::ReachScene(*test, scene); }
    std::string Shown(const char* name) {
        GameObject* go = test->world().FindByName(name);
        auto* text = go ? go->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<none>";
    }

    engine::testing::TempFolder data;
    std::filesystem::path prefs_file = data.path() / "prefs.json";
    std::optional<engine::TestEngine> test;
    engine::ScriptedInputSource* input = nullptr;
    TruckDatabase* db = nullptr;
};

TEST_F(GarageToTown, BuyTheSecondTruckSelectItAndDriveItInTown) {
    std::ofstream(prefs_file) << R"({"version": 1, "entries": {"PLAYER_CASH": {"int": 200000}}})";
    Start();
    engine::LogCapture log;
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->Step(3);
    const TruckDatabase::Entry& first = *db->GetByIndex(0);
    const TruckDatabase::Entry& second = *db->GetByIndex(1);
    EXPECT_EQ(Shown("Name"), first.displayName);
    EXPECT_EQ(Shown("Price"), "Owned");
    EXPECT_EQ(Wallet::GetCash(), 200000) << "the saved cash, not the starting cash";

    Tap("ChooseTruck");
    Tap("Next");
    EXPECT_EQ(Shown("Name"), second.displayName);
    EXPECT_EQ(Shown("SelectLabel"), "Buy");
    Tap("SelectOrBuy");
    EXPECT_EQ(Wallet::GetCash(), 200000 - second.price);
    EXPECT_EQ(test->world().FindByName("SelectionPanel"), nullptr) << "the panel is closed";
    EXPECT_NE(test->world().FindByName("MainMenu"), nullptr);
    EXPECT_EQ(Shown("Price"), "Owned");
    EXPECT_EQ(engine::Prefs::GetString("SELECTED_TRUCK_ID"), second.id);

    Tap("Drive");
    ASSERT_TRUE(Reach("Town"));
    GameObject* truck = engine::FindWithTag("Player");
    ASSERT_NE(truck, nullptr);
    auto* controller = truck->GetComponent<SimpleCarController_Mobile>();
    ASSERT_NE(controller, nullptr);
    // Its own model and handling: those of a fresh copy of the second truck's driving model.
    GameObject* copy =
        engine::Instantiate(second.gameplayPrefab, {0, -50, 0}, engine::math::Identity());
    ASSERT_NE(copy, nullptr);
    const auto* want = copy->GetComponent<SimpleCarController_Mobile>();
    EXPECT_EQ(controller->maxMotorTorque, want->maxMotorTorque);
    EXPECT_EQ(controller->maxBrakeTorque, want->maxBrakeTorque);
    EXPECT_EQ(controller->maxSpeedForward, want->maxSpeedForward);
    EXPECT_EQ(controller->body()->mass, copy->GetComponent<engine::Rigidbody>()->mass);
    EXPECT_EQ(controller->wheelFL->radius, want->wheelFL->radius);
    EXPECT_EQ(truck->transform()->ChildCount(), copy->transform()->ChildCount());
    const auto* framing = copy->GetComponent<ChaseCameraFraming>();
    ASSERT_NE(framing, nullptr) << "each truck frames its own chase view";
    const Vector3 chase = framing->tpLocalOffset;
    const float lookAhead = framing->tpLookAhead;
    engine::Destroy(copy);

    engine::Transform* root = truck->transform();
    auto* rig = engine::FindFirstObjectOfType<CameraModesController>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->playerRoot.get(), root);
    EXPECT_EQ(rig->tpLocalOffset, chase);
    EXPECT_EQ(rig->tpLookAhead, lookAhead);
    auto* photo = engine::FindFirstObjectOfType<PhotoModeManager>(true);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->playerTruck.get(), root);
    EXPECT_EQ(photo->photoCam->target.get(), root);
    auto* buttons = engine::FindFirstObjectOfType<MobileCarInput>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->controller.get(), controller);
    const auto wheels = engine::FindObjectsOfType<SteeringWheelUI>(true);
    ASSERT_FALSE(wheels.empty());
    for (SteeringWheelUI* wheel : wheels)
        EXPECT_EQ(wheel->controller.get(), controller);
    for (MinimapCameraFollow* map : engine::FindObjectsOfType<MinimapCameraFollow>(true))
        EXPECT_EQ(map->target.get(), root);
    for (MinimapPlayerArrowUI* arrow : engine::FindObjectsOfType<MinimapPlayerArrowUI>(true))
        EXPECT_EQ(arrow->player.get(), root);
    auto* traffic = engine::FindFirstObjectOfType<engine::TrafficComponent>();
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->player.get(), root);

    // A few seconds on the gas pedal, as a finger holds it.
    test->StepSeconds(1);
    const Vector3 start = root->position();
    const Vector2 gas = Centre("Throttle");
    input->TouchDown(5, gas);
    test->StepSeconds(4);
    input->TouchUp(5, gas);
    test->Step();
    EXPECT_GT(glm::dot(root->position() - start, root->forward()), 10) << "drove forward";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(GarageToTown, ANewPlayerCantAffordTheSecondTruckAndIsToldSo) {
    Start();
    engine::LogCapture log;
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->Step(3);
    const int start = Wallet::GetCash();
    EXPECT_LT(start, db->GetByIndex(1)->price) << "the first cash buys no second truck";
    EXPECT_NE(Shown("Value"), "$0") << "the cash label shows the balance";
    Tap("ChooseTruck");
    Tap("Next");
    Tap("SelectOrBuy");
    auto* selector = engine::FindFirstObjectOfType<GarageTruckSelector>();
    ASSERT_NE(selector, nullptr);
    GameObject* popup = selector->insufficientPopup.get();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_EQ(Shown("Message"), "Uang Tidak Cukup");
    EXPECT_EQ(Wallet::GetCash(), start);
    EXPECT_TRUE(test->world().FindByName("SelectionPanel")->ActiveSelf()) << "still browsing";
    test->StepSeconds(1.6f);
    EXPECT_FALSE(popup->ActiveSelf());

    // Leaving without buying shows the truck the player has.
    Tap("Back");
    EXPECT_EQ(Shown("Name"), db->GetByIndex(0)->displayName);
    EXPECT_TRUE(test->world().FindByName("MainMenu")->ActiveSelf());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// A reset starts the player over: with the cash a new player has, which still buys no second
// truck.
TEST_F(GarageToTown, AFreshPlayersCashIsTheCashAfterAConfirmedReset) {
    Start();
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->Step(3);
    const int fresh = Wallet::GetCash();
    const std::string shown = Shown("Value");
    EXPECT_LT(fresh, db->GetByIndex(1)->price);
    Wallet::SetCash(fresh + 12345);

    Tap("Reset");
    GameObject* confirm = test->world().FindByName("ResetConfirm");
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(confirm->ActiveSelf());
    engine::Transform* yes = confirm->transform()->FindDeep("Yes");
    ASSERT_NE(yes, nullptr);
    scene_test::Tap(*test, *input, scene_test::RectCentre(*yes->gameObject()));
    test->StepSeconds(3);  // the garage loads again behind the overlay
    EXPECT_EQ(Wallet::GetCash(), fresh);
    EXPECT_EQ(Shown("Value"), shown);
}

TEST_F(GarageToTown, ANewPlayerWhoStartsInTheTownHasTheStartingCashToo) {
    Start();
    ASSERT_TRUE(test->LoadScene("Town"));
    test->Step(3);
    EXPECT_EQ(Wallet::GetCash(), ResetPrefsButton::kDefaultCash);
}

TEST_F(GarageToTown, TheGarageLoadsWithoutErrorsOrWarningsAndShowsTheFirstTruckOnItsSpawnPoint) {
    Start();
    engine::LogCapture log;
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->Step(10);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
    GameObject* spawn = test->world().FindByName("TruckSpawn");
    ASSERT_NE(spawn, nullptr);
    ASSERT_EQ(spawn->transform()->ChildCount(), 1u);
    EXPECT_EQ(spawn->transform()->GetChild(0)->position(), spawn->transform()->position());
    auto* selector = engine::FindFirstObjectOfType<GarageTruckSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(selector->insufficientPopup->ActiveSelf());
    EXPECT_FALSE(selector->selectionCanvasesToHide.at(0)->ActiveSelf());
}

TEST_F(GarageToTown, ANewPlayerDrivesTheFirstTruckStraightAwayWithoutAWarning) {
    Start();
    engine::LogCapture log;
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->Step(3);
    Tap("Drive");
    ASSERT_TRUE(Reach("Town"));
    GameObject* truck = engine::FindWithTag("Player");
    ASSERT_NE(truck, nullptr);
    // An instantiated object is named after its prefab's root with " (Clone)" added: a root called
    // "Truck" would give "Truck (Clone)". The name therefore shows which prefab was spawned.
    EXPECT_EQ(truck->name(),
              db->GetByIndex(0)->gameplayPrefab->root().value("name", "") + " (Clone)");
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    // Each warning becomes a failure of its own with its text, which says more than a count would.
    for (const auto& line : log.Lines(engine::LogLevel::Warning))
        ADD_FAILURE() << line;
}

}  // namespace
}  // namespace game
