#include "garage/gameplay_player_spawner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cameras/camera_modes_controller.h"
#include "driving/mobile_car_input.h"
#include "driving/simple_car_controller_mobile.h"
#include "driving/steering_wheel_ui.h"
#include "driving/steering_wheel_ui_polar.h"
#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_player_arrow_ui.h"
#include "photo/photo_mode_manager.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_component.h"
#include "progress/owned_trucks_store.h"
#include "progress/selected_truck_store.h"
#include "progress/truck_database.h"

namespace game {
namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Transform;

// The driving test scene, loaded with its spawner's start still to come, so that a test can
// change the stored progress or take binding targets away first.
class SpawnerTest : public ::testing::Test {
  protected:
    // The spawner's hooks are static and outlive one test, so they are reset on both sides:
    // before, in case an earlier test left something, and after, so that no listener holding this
    // test's locals stays registered.
    void SetUp() override {
        OwnedTrucksStore::Invalidate();
        GameplayPlayerSpawner::ResetForTesting();
    }
    void TearDown() override {
        OwnedTrucksStore::Invalidate();
        GameplayPlayerSpawner::ResetForTesting();
    }
    void Load() {
        // An ASSERT leaves the function it stands in, so a failure here ends Load and not the
        // calling test. It also needs a void return type, which is why the spawner is handed over
        // through a member.
        ASSERT_TRUE(test.LoadScene("Driving"));
        spawner = FindComponent<GameplayPlayerSpawner>("Spawner");
        ASSERT_NE(spawner, nullptr);
    }
    // Runs the spawner's start.
    void Spawn() {
        // The pointer is read once, after the step. It is null when no truck came, and being a
        // plain pointer it does not turn null when the truck is destroyed later, unlike
        // playerInstance().
        test.Step();
        truck = spawner->playerInstance();
    }
    engine::PreferenceStore& prefs() { return test.engine().prefs(); }
    // Gives the first live object with exactly this name, or null. Inactive objects are found too,
    // which the tests that switch a target off and then inspect it depend on.
    GameObject* Find(std::string_view name) {
        for (GameObject* go : test.world().LiveObjects())
            if (go->name() == name)
                return go;
        return nullptr;
    }
    template <class T>
    T* FindComponent(std::string_view name) {
        // A missing object and an object without the component both give null, so callers cannot
        // tell the two apart; ExpectBound treats either as a target to skip.
        GameObject* go = Find(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    Transform* truckTransform() const { return truck ? truck->transform() : nullptr; }
    SimpleCarController_Mobile* truckController() const {
        return truck ? truck->GetComponentInChildren<SimpleCarController_Mobile>(true) : nullptr;
    }
    // The lines of the spawner and of the stores it calls.
    std::vector<std::string> Lines(LogLevel level) const {
        // Filtering by prefix lets a test compare a complete, ordered list without being upset by
        // messages from other parts of the engine.
        std::vector<std::string> out;
        for (const std::string& line : log.Lines(level))
            if (line.starts_with("[GameplaySpawner]") || line.starts_with("[SelectedTruckStore]"))
                out.push_back(line);
        return out;
    }
    // Copies are recognised by the "(Clone)" ending of their names, as in "Pickup (Clone)". This
    // finds a truck that was made and then left behind, which a null playerInstance() alone would
    // not reveal.
    bool AnyCopyAlive() {
        for (GameObject* go : test.world().LiveObjects())
            if (go->name().ends_with("(Clone)"))
                return true;
        return false;
    }
    // Every binding target still in the scene holds the truck and its controller.
    void ExpectBound();

    // Members are built in this order and destroyed in reverse, so log exists neither while the
    // engine is being constructed nor while it is being shut down, and those phases cannot disturb
    // the counts.
    engine::TestEngine test{
        {engine::TestEngine::DefaultAssetsRoot() / "test" / "garage", "project.json"}};
    engine::LogCapture log;
    // Null until Load has run; truck stays null until Spawn has run as well.
    GameplayPlayerSpawner* spawner = nullptr;
    GameObject* truck = nullptr;
};

TEST_F(SpawnerTest, AFreshPlayerDrivesTheDefaultTruckAtTheSpawnPointWithEverythingBound) {
    Load();
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->name(), "Pickup (Clone)");
    Transform* point = Find("SpawnPoint")->transform();
    EXPECT_EQ(truck->transform()->parent(), point);
    EXPECT_EQ(truck->transform()->LocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_NEAR(glm::distance(truck->transform()->position(), engine::Vector3(10, 0, 5)), 0, 1e-5);
    EXPECT_NEAR(truck->transform()->EulerAngles().y, 90, 1e-3);
    EXPECT_EQ(GameplayPlayerSpawner::LastSpawnedPlayer.get(), truck->transform());

    EXPECT_EQ(Lines(LogLevel::Info),
              (std::vector<std::string>{
                  "[SelectedTruckStore] Load: fallback DEFAULT 0",
                  "[GameplaySpawner] Saved index=0, Saved ID=''",
                  "[GameplaySpawner] Spawn 'pickup' at index 0",
                  "[GameplaySpawner] MinimapCameraFollow terhubung ke player pada 2 instance.",
                  "[GameplaySpawner] MinimapPlayerArrowUI terhubung ke player pada 1 instance.",
                  "[GameplaySpawner] TrafficComponent terhubung ke player.",
              }));
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{"[GameplaySpawner] Saved ID '' TIDAK ditemukan di "
                                       "TruckDatabase scene ini. IDs in this DB: [pickup, boxer, "
                                       "hauler]"});
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // Row 0 is owned: nothing to correct, so no selection is stored.
    EXPECT_FALSE(prefs().HasKey(SelectedTruckStore::KEY_ID));
    EXPECT_EQ(prefs().GetString(OwnedTrucksStore::KEY, ""), "pickup");

    for (const char* name :
         {"Main Camera", "PhotoMode", "PhotoCamera", "Input", "Wheel", "HiddenWheel",
          "MinimapCamera", "SpareMinimapCamera", "Arrow", "Traffic"})
        ASSERT_NE(Find(name), nullptr) << name;
    ExpectBound();
    // The rig's interior anchor is the one in the inactive cab.
    EXPECT_EQ(FindComponent<CameraModesController>("Main Camera")->interiorAnchor.get(),
              truck->transform()->Find("Cab/InteriorAnchor"));
    // The searched targets are kept in the spawner's fields.
    EXPECT_EQ(spawner->cameraModes.get(), FindComponent<CameraModesController>("Main Camera"));
    EXPECT_EQ(spawner->photoMode.get(), FindComponent<PhotoModeManager>("PhotoMode"));
    EXPECT_EQ(spawner->mobileInput.get(), FindComponent<MobileCarInput>("Input"));
    // The polar wheel is another kind and is not bound.
    EXPECT_EQ(FindComponent<SteeringWheelUI_Polar>("Polar")->controller.get(), nullptr);
}

// Uses EXPECT throughout so that one wrong binding does not hide the others. When the truck has no
// controller the expected controller is null, which fits only targets that held none before the
// spawn.
void SpawnerTest::ExpectBound() {
    Transform* player = truckTransform();
    SimpleCarController_Mobile* controller = truckController();
    if (auto* rig = FindComponent<CameraModesController>("Main Camera")) {
        EXPECT_EQ(rig->playerRoot.get(), player);
    }
    auto* photo = FindComponent<PhotoModeManager>("PhotoMode");
    if (photo) {
        EXPECT_EQ(photo->playerTruck.get(), player);
    }
    if (auto* orbit = FindComponent<OrbitPhotoCamera>("PhotoCamera")) {
        // The orbit camera gets its target only when photo mode is there as well. With PhotoMode
        // removed it must stay without one, even though the camera itself is still in the scene.
        EXPECT_EQ(orbit->target.get(), photo ? player : nullptr);
    }
    if (auto* input = FindComponent<MobileCarInput>("Input")) {
        EXPECT_EQ(input->controller.get(), controller);
    }
    for (const char* name : {"Wheel", "HiddenWheel"}) {
        if (auto* wheel = FindComponent<SteeringWheelUI>(name)) {
            EXPECT_EQ(wheel->controller.get(), controller) << name;
        }
    }
    for (const char* name : {"MinimapCamera", "SpareMinimapCamera"}) {
        if (auto* cam = FindComponent<MinimapCameraFollow>(name)) {
            EXPECT_EQ(cam->target.get(), player) << name;
        }
    }
    if (auto* arrow = FindComponent<MinimapPlayerArrowUI>("Arrow")) {
        EXPECT_EQ(arrow->player.get(), player);
    }
    if (auto* traffic = FindComponent<engine::TrafficComponent>("Traffic")) {
        EXPECT_EQ(traffic->player.get(), player);
    }
}

// One case of the suite below: the named objects are destroyed between loading and spawning, and
// the remaining targets must still be bound.
struct MissingTarget {
    std::vector<const char*> objects;  // taken away before the spawn
    const char* infoLine;              // the line said instead, or nullptr
};

class SpawnerMissingTargetTest : public SpawnerTest,
                                 public ::testing::WithParamInterface<MissingTarget> {};

TEST_P(SpawnerMissingTargetTest, IsSkippedAndTheRestIsBound) {
    Load();
    // Must come before Spawn, because the spawner looks for its targets during its start.
    for (const char* name : GetParam().objects)
        engine::Destroy(Find(name));
    Spawn();
    ASSERT_NE(truck, nullptr);
    ExpectBound();
    if (GetParam().infoLine) {
        EXPECT_TRUE(log.Has(LogLevel::Info, GetParam().infoLine)) << GetParam().infoLine;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);  // only the first run's empty saved id
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// In these runs only the minimap cameras, the arrow and the traffic have an info line of their
// own, so the other rows carry nullptr and rest on ExpectBound and the log counts. Removing one of
// the two minimap cameras lowers the reported number from 2 to 1; removing both gives the
// not-found line. The last row takes away every kind of target at once, and the truck must still
// be spawned.
INSTANTIATE_TEST_SUITE_P(
    EachInTurn, SpawnerMissingTargetTest,
    ::testing::Values(
        MissingTarget{{"Main Camera"}, nullptr}, MissingTarget{{"PhotoMode"}, nullptr},
        MissingTarget{{"PhotoCamera"}, nullptr}, MissingTarget{{"Input"}, nullptr},
        MissingTarget{{"Wheel", "WheelPanel"}, nullptr},
        MissingTarget{{"SpareMinimapCamera"},
                      "[GameplaySpawner] MinimapCameraFollow terhubung ke player pada 1 instance."},
        MissingTarget{{"MinimapCamera", "SpareMinimapCamera"},
                      "[GameplaySpawner] MinimapCameraFollow tidak ditemukan."},
        MissingTarget{{"Arrow"}, "[GameplaySpawner] MinimapPlayerArrowUI tidak ditemukan."},
        MissingTarget{{"Traffic"}, "[GameplaySpawner] TrafficComponent tidak ditemukan di scene."},
        MissingTarget{{"Main Camera", "PhotoMode", "PhotoCamera", "Input", "Wheel", "WheelPanel",
                       "MinimapCamera", "SpareMinimapCamera", "Arrow", "Traffic"},
                      nullptr}));

// The spawner's fields are unset in this scene, so it searches for these targets, and that search
// sees active objects only. They are switched off before the start and are therefore left without
// a truck, while the spawn itself goes on.
TEST_F(SpawnerTest, InactiveTargetsOfTheFirstActiveSearchesAreNotTaken) {
    Load();
    Find("Main Camera")->SetActive(false);
    Find("Input")->SetActive(false);
    Find("Traffic")->SetActive(false);
    Spawn();
    EXPECT_EQ(FindComponent<CameraModesController>("Main Camera")->playerRoot.get(), nullptr);
    EXPECT_EQ(FindComponent<MobileCarInput>("Input")->controller.get(), nullptr);
    EXPECT_EQ(FindComponent<engine::TrafficComponent>("Traffic")->player.get(), nullptr);
    EXPECT_TRUE(
        log.Has(LogLevel::Info, "[GameplaySpawner] TrafficComponent tidak ditemukan di scene."));
    // The wheel and the minimap cameras are searched inactive ones included.
    EXPECT_EQ(FindComponent<SteeringWheelUI>("HiddenWheel")->controller.get(), truckController());
}

TEST_F(SpawnerTest, TheStoredOwnedSelectionIsSpawnedByItsId) {
    prefs().SetString(OwnedTrucksStore::KEY, "pickup,boxer");
    prefs().SetString(SelectedTruckStore::KEY_ID, "boxer");
    prefs().SetInt(SelectedTruckStore::KEY_INDEX, 0);
    Load();
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->name(), "Boxer (Clone)");
    // The template's scale stays the truck's own under the spawn point.
    EXPECT_NEAR(truck->transform()->LocalScale().x, 1.2f, 1e-6);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[GameplaySpawner] Saved ID found at index 1 in this DB."));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[GameplaySpawner] Spawn 'boxer' at index 1"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    ExpectBound();
}

TEST_F(SpawnerTest, AStaleSelectedIdFallsBackToTheStoredIndex) {
    prefs().SetString(OwnedTrucksStore::KEY, "pickup,boxer");
    prefs().SetString(SelectedTruckStore::KEY_ID, "retired_truck");
    // Row 1 of [pickup, boxer, hauler] is 'boxer', which is owned. An index of 0 would not do
    // here, since it could not be told apart from the default used when nothing is stored.
    prefs().SetInt(SelectedTruckStore::KEY_INDEX, 1);
    Load();
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->name(), "Boxer (Clone)");
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{"[GameplaySpawner] Saved ID 'retired_truck' TIDAK "
                                       "ditemukan di TruckDatabase scene ini. IDs in this DB: "
                                       "[pickup, boxer, hauler]"});
    // Owned, so nothing is corrected: the stored selection stays as it was.
    EXPECT_EQ(prefs().GetString(SelectedTruckStore::KEY_ID, ""), "retired_truck");
}

// The id is found at row 1, but 'boxer' is missing from the owned list, so the choice moves to the
// first owned row, 'pickup' at 0. Unlike the stale id above, this correction is written back, to
// both the id and the index.
TEST_F(SpawnerTest, ASelectedTruckNoLongerOwnedGivesTheFirstOwnedOneAndStoresIt) {
    prefs().SetString(OwnedTrucksStore::KEY, "pickup");
    prefs().SetString(SelectedTruckStore::KEY_ID, "boxer");
    prefs().SetInt(SelectedTruckStore::KEY_INDEX, 1);
    Load();
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->name(), "Pickup (Clone)");
    EXPECT_TRUE(log.Has(LogLevel::Info, "[GameplaySpawner] Saved ID found at index 1 in this DB."));
    EXPECT_TRUE(
        log.Has(LogLevel::Info, "[GameplaySpawner] Fallback to owned truck 'pickup' at index 0"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[GameplaySpawner] Spawn 'pickup' at index 0"));
    EXPECT_EQ(prefs().GetString(SelectedTruckStore::KEY_ID, ""), "pickup");
    // The default of -1 differs from the expected 0, so the check fails if the key was not written
    // at all.
    EXPECT_EQ(prefs().GetInt(SelectedTruckStore::KEY_INDEX, -1), 0);
}

TEST_F(SpawnerTest, OnlyTrucksOwnedFromTheStartOtherThanRowZeroGiveTheFirstOfThem) {
    Load();
    // The scene's own database is replaced after loading and before the start, so the spawner sees
    // just this one.
    spawner->database = test.assets().Load<TruckDatabase>("data/Crates.json");
    prefs().SetString(OwnedTrucksStore::KEY, "pickup");
    Spawn();
    // "crate" is owned from the start and comes first.
    ASSERT_NE(truck, nullptr);
    // The stored list names only 'pickup', so this result needs the default trucks to be added to
    // the owned ones before the row is chosen.
    EXPECT_EQ(truck->name(), "Crate (Clone)");
    // The missing row is left out of the list.
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[GameplaySpawner] Saved ID '' TIDAK ditemukan di TruckDatabase scene "
                        "ini. IDs in this DB: [crate, pickup]"));
}

// This database's first owned truck has no car controller. The camera rig, arrow and traffic need
// only its transform and are bound as usual, while the buttons and wheels must be left alone and
// not overwritten with null.
TEST_F(SpawnerTest, ATruckWithoutAControllerIsBoundButTheControlsKeepTheirs) {
    Load();
    spawner->database = test.assets().Load<TruckDatabase>("data/Crates.json");
    GameObject* old = test.world().CreateObject("OldTruck");
    auto* oldController = old->AddComponent<SimpleCarController_Mobile>();
    oldController->enableKeyboard = false;
    // Giving these two a controller beforehand makes "left alone" differ from "set to null".
    // HiddenWheel gets none and so must still read null at the end.
    FindComponent<MobileCarInput>("Input")->controller = oldController;
    FindComponent<SteeringWheelUI>("Wheel")->controller = oldController;
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[GameplaySpawner] SimpleCarController_Mobile tidak "
                        "ditemukan di prefab gameplay."));
    EXPECT_EQ(FindComponent<CameraModesController>("Main Camera")->playerRoot.get(),
              truckTransform());
    EXPECT_EQ(FindComponent<MobileCarInput>("Input")->controller.get(), oldController);
    EXPECT_EQ(FindComponent<SteeringWheelUI>("Wheel")->controller.get(), oldController);
    EXPECT_EQ(FindComponent<SteeringWheelUI>("HiddenWheel")->controller.get(), nullptr);
    EXPECT_EQ(FindComponent<MinimapPlayerArrowUI>("Arrow")->player.get(), truckTransform());
    EXPECT_EQ(FindComponent<engine::TrafficComponent>("Traffic")->player.get(), truckTransform());
}

// The truck again lacks a controller, but with Input gone the warning about it must not appear.
// Searching for just the class name catches the warning however the rest is worded.
TEST_F(SpawnerTest, WithoutAMissingControllerWarningWhenThereAreNoDrivingButtons) {
    Load();
    spawner->database = test.assets().Load<TruckDatabase>("data/Crates.json");
    engine::Destroy(Find("Input"));
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_FALSE(log.HasContaining(LogLevel::Warning, "SimpleCarController_Mobile"));
}

// Cases where no truck comes: nothing is spawned and nothing bound.
struct NoTruck {
    // Becomes the last part of the generated test name, so it has to be unique within the list and
    // made of letters and digits.
    const char* name;
    const char* database;    // nullptr: none
    const char* selectedId;  // stored and owned, or nullptr
    bool spawnPoint;
    LogLevel level;
    const char* line;
};

class SpawnerNoTruckTest : public SpawnerTest, public ::testing::WithParamInterface<NoTruck> {};

TEST_P(SpawnerNoTruckTest, LogsAndBindsNothing) {
    const NoTruck& c = GetParam();
    if (c.selectedId) {
        // The selected truck has to be owned, or the spawner would fall back to an owned one and a
        // truck would appear. For 'hauler' the stored list becomes "pickup,hauler".
        prefs().SetString(OwnedTrucksStore::KEY, std::string("pickup,") + c.selectedId);
        prefs().SetString(SelectedTruckStore::KEY_ID, c.selectedId);
    }
    Load();
    spawner->database = c.database ? test.assets().Load<TruckDatabase>(c.database) : nullptr;
    if (!c.spawnPoint)
        spawner->spawnPoint = nullptr;
    Spawn();
    EXPECT_EQ(truck, nullptr);
    EXPECT_EQ(GameplayPlayerSpawner::LastSpawnedPlayer.get(), nullptr);
    EXPECT_FALSE(AnyCopyAlive());
    EXPECT_TRUE(log.Has(c.level, c.line)) << c.line;
    EXPECT_EQ(FindComponent<CameraModesController>("Main Camera")->playerRoot.get(), nullptr);
    EXPECT_EQ(FindComponent<MinimapCameraFollow>("MinimapCamera")->target.get(), nullptr);
    // Both the connected and the not-found message contain this word, so its absence shows that
    // binding was not even begun.
    EXPECT_FALSE(log.HasContaining(LogLevel::Info, "TrafficComponent"));
}

// A missing database and an empty one give the same warning. 'hauler' is a row without a driving
// model, and the last case has a usable truck but nowhere to put it; both are logged as errors. In
// that last case the absence of a copy shows that the spawn point is checked before the truck is
// made.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpawnerNoTruckTest,
    ::testing::Values(NoTruck{"NoDatabase", nullptr, nullptr, true, LogLevel::Warning,
                              "[GameplaySpawner] Database kosong."},
                      NoTruck{"EmptyDatabase", "data/Empty.json", nullptr, true, LogLevel::Warning,
                              "[GameplaySpawner] Database kosong."},
                      NoTruck{"NoDrivingModel", "data/Trucks.json", "hauler", true, LogLevel::Error,
                              "[GameplaySpawner] Entry/prefab gameplay tidak valid."},
                      NoTruck{
                          "NoSpawnPoint", "data/Trucks.json", nullptr, false, LogLevel::Error,
                          "[GameplaySpawner] spawnPoint tidak di-assign; truk tidak di-spawn."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpawnerTest, KeepWorldPositionLeavesTheTruckAtTheTopLevelAtThePointsPose) {
    Load();
    spawner->keepWorldPosition = true;
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->transform()->parent(), nullptr);
    EXPECT_NEAR(glm::distance(truck->transform()->position(), engine::Vector3(10, 0, 5)), 0, 1e-5);
    EXPECT_NEAR(truck->transform()->EulerAngles().y, 90, 1e-3);
}

TEST_F(SpawnerTest, SpawnedListenersRunBeforeTheTruckIsPlacedAndBound) {
    Load();
    Transform* seen = nullptr;
    Transform* parentSeen = nullptr;
    Transform* rigPlayerSeen = nullptr;
    // The listener captures locals by reference and the event is static, so it must not be raised
    // again once this test has ended; TearDown clears it.
    GameplayPlayerSpawner::OnPlayerSpawned.AddListener([&](Transform* t) {
        seen = t;
        parentSeen = t->parent();
        rigPlayerSeen = FindComponent<CameraModesController>("Main Camera")->playerRoot.get();
    });
    Spawn();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(seen, truck->transform());
    // Still without a parent and unknown to the camera rig: a listener gets the truck between its
    // creation and its placement, so it cannot rely on the final pose or on any binding.
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_EQ(rigPlayerSeen, nullptr);
}

// Listeners may do anything to the new truck, even destroy it, so the spawner has to look at its
// handle again after raising the event. The result is an error line and untouched targets.
TEST_F(SpawnerTest, ATruckDestroyedByASpawnedListenerIsNeitherPlacedNorBound) {
    Load();
    GameplayPlayerSpawner::OnPlayerSpawned.AddListener(
        [](Transform* t) { engine::Destroy(t->gameObject()); });
    Spawn();
    EXPECT_EQ(truck, nullptr);
    EXPECT_EQ(GameplayPlayerSpawner::LastSpawnedPlayer.get(), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "[GameplaySpawner] Truk 'pickup' dihapus sebelum "
                        "terpasang; tidak ada yang di-bind."));
    EXPECT_EQ(FindComponent<CameraModesController>("Main Camera")->playerRoot.get(), nullptr);
}

TEST_F(SpawnerTest, TheHandlesToTheTruckReadAsNoneOnceItIsDestroyed) {
    Load();
    Spawn();
    ASSERT_NE(truck, nullptr);
    engine::Destroy(truck);
    // The handles read null straight after Destroy, before another step. The fixture's plain truck
    // pointer is not such a handle and must not be used from here on.
    EXPECT_EQ(spawner->playerInstance(), nullptr);
    EXPECT_EQ(GameplayPlayerSpawner::LastSpawnedPlayer.get(), nullptr);
    // Runs one more frame while the bound targets still refer to the destroyed truck; they have to
    // get through it.
    test.Step();
}

// Two objects are named "Anchor": one under the inactive A and one directly under Root. Depth
// first reaches the one under A before its shallower namesake; a breadth-first search, or one
// skipping inactive objects, would return the other. The lower-case "anchor" finds nothing because
// case counts.
TEST(FindByNameDeep, FindsTheFirstInDepthFirstOrderRootFirstInactiveIncluded) {
    engine::TestEngine test;
    GameObject* root = test.world().CreateObject("Root");
    GameObject* a = test.world().CreateObject("A", root->transform());
    a->SetActive(false);
    GameObject* deep = test.world().CreateObject("Anchor", a->transform());
    test.world().CreateObject("Anchor", root->transform());
    EXPECT_EQ(GameplayPlayerSpawner::FindByNameDeep(root->transform(), "Anchor"),
              deep->transform());
    EXPECT_EQ(GameplayPlayerSpawner::FindByNameDeep(root->transform(), "Root"), root->transform());
    EXPECT_EQ(GameplayPlayerSpawner::FindByNameDeep(root->transform(), "anchor"), nullptr);
    EXPECT_EQ(GameplayPlayerSpawner::FindByNameDeep(nullptr, "Anchor"), nullptr);
}

}  // namespace
}  // namespace game
