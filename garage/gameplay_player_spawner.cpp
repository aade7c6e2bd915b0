#include "garage/gameplay_player_spawner.h"

#include <string>

#include "cameras/camera_modes_controller.h"
#include "driving/mobile_car_input.h"
#include "driving/simple_car_controller_mobile.h"
#include "driving/steering_wheel_ui.h"
#include "garage/spawn_point.h"
#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_player_arrow_ui.h"
#include "photo/photo_mode_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_component.h"
#include "progress/owned_trucks_store.h"
#include "progress/selected_truck_store.h"
#include "progress/truck_database.h"

namespace game {

namespace {

// Shared by two failures: no row to fall back on, and a row that has no gameplay prefab.
constexpr std::string_view kInvalidEntry = "[GameplaySpawner] Entry/prefab gameplay tidak valid.";

// The ids of the present rows in list order, each but row 0's led by ", ".
std::string IdList(const TruckDatabase& db) {
    std::string list;
    for (int i = 0; i < db.Count(); ++i) {
        const auto& row = db.trucks[static_cast<size_t>(i)];
        if (!row)
            continue;
        if (i > 0)
            list += ", ";
        list += row->id;
    }
    return list;
}

// Every present component of the type, inactive ones included, gets the truck; the log says how
// many there were.
template <class T>
void BindAll(engine::Ref<engine::Transform> T::*field, engine::Transform* truck,
             std::string_view typeName) {
    // Inactive objects count, so a minimap that is hidden during the spawn already has its truck
    // when it is shown.
    const std::vector<T*> found = engine::FindObjectsOfType<T>(true);
    if (found.empty()) {
        engine::Log::Info(engine::Format("[GameplaySpawner] {0} tidak ditemukan.", typeName));
        return;
    }
    for (T* each : found)
        each->*field = truck;
    engine::Log::Info(engine::Format("[GameplaySpawner] {0} terhubung ke player pada {1} instance.",
                                     typeName, found.size()));
}

// The field when set, else the first one on an active object, written back.
template <class T>
T* FoundOnce(engine::Ref<T>& field) {
    // A reference set in the scene's data wins over the search, and a found one is kept, so later
    // calls don't search again.
    if (!field)
        field = engine::FindFirstObjectOfType<T>(false);
    return field.get();
}

}  // namespace

// Shared by all spawners and set before OnPlayerSpawned is raised, so code that missed the event
// can still read the truck from here.
engine::Ref<engine::Transform> GameplayPlayerSpawner::LastSpawnedPlayer;
engine::Event<engine::Transform*> GameplayPlayerSpawner::OnPlayerSpawned;

void GameplayPlayerSpawner::Fields(engine::TypeBuilder<GameplayPlayerSpawner>& t) {
    t.Field("database", &GameplayPlayerSpawner::database);
    t.Field("spawnPoint", &GameplayPlayerSpawner::spawnPoint);
    t.Field("keepWorldPosition", &GameplayPlayerSpawner::keepWorldPosition);
    t.Field("cameraModes", &GameplayPlayerSpawner::cameraModes);
    t.Field("photoMode", &GameplayPlayerSpawner::photoMode);
    t.Field("mobileInput", &GameplayPlayerSpawner::mobileInput);
}
ENGINE_REGISTER_COMPONENT(GameplayPlayerSpawner);

engine::Transform* GameplayPlayerSpawner::FindByNameDeep(engine::Transform* root,
                                                         std::string_view name) {
    return root ? root->FindDeep(name) : nullptr;
}

// Both statics outlive any one spawner, so without this a test would meet the truck and the
// listeners of an earlier one.
void GameplayPlayerSpawner::ResetForTesting() {
    LastSpawnedPlayer = nullptr;
    OnPlayerSpawned.RemoveAllListeners();
}

void GameplayPlayerSpawner::Start() {
    Spawn();
}

void GameplayPlayerSpawner::Spawn() {
    const TruckDatabase* db = database.get();
    if (!db || db->Count() == 0) {
        engine::Log::Warning("[GameplaySpawner] Database kosong.");
        return;
    }
    OwnedTrucksStore::EnsureDefaults(db);

    int index = SelectedTruckStore::LoadIndex(db, 0);
    const std::string id = SelectedTruckStore::LoadId();
    const TruckDatabase::Entry* entry = db->GetByIndex(index);
    engine::Log::Info(
        engine::Format("[GameplaySpawner] Saved index={0}, Saved ID='{1}'", index, id));

    const int found = db->IndexOfId(id);
    if (found >= 0) {
        engine::Log::Info(
            engine::Format("[GameplaySpawner] Saved ID found at index {0} in this DB.", found));
    } else {
        engine::Log::Warning("[GameplaySpawner] Saved ID '" + id +
                             "' TIDAK ditemukan di TruckDatabase scene ini. IDs in this DB: [" +
                             IdList(*db) + "]");
    }

    if (!entry || !OwnedTrucksStore::IsOwned(entry->id)) {
        index = OwnedTrucksStore::GetFirstOwnedIndex(db, 0);
        entry = db->GetByIndex(index);
        if (!entry) {
            engine::Log::Error(kInvalidEntry);
            return;
        }
        SelectedTruckStore::Save(entry->id, index);
        engine::Log::Info(engine::Format(
            "[GameplaySpawner] Fallback to owned truck '{0}' at index {1}", entry->id, index));
    }
    if (!entry->gameplayPrefab) {
        engine::Log::Error(kInvalidEntry);
        return;
    }
    // Without a place to stand there is no truck, rather than one at the world's origin.
    engine::Transform* point = spawnPoint.get();
    if (!point) {
        engine::Log::Error("[GameplaySpawner] spawnPoint tidak di-assign; truk tidak di-spawn.");
        return;
    }
    const std::string entryId = entry->id;  // the row outlives nothing the listeners may do

    _playerInstance =
        engine::Instantiate(entry->gameplayPrefab, point->position(), point->rotation());
    LastSpawnedPlayer = _playerInstance ? _playerInstance->transform() : nullptr;
    if (!LastSpawnedPlayer) {
        engine::Log::Error("[GameplaySpawner] Instance prefab gameplay '" + entryId +
                           "' gagal dibuat.");
        return;
    }
    if (OnPlayerSpawned.CodeListenerCount() + OnPlayerSpawned.PersistentListenerCount() > 0)
        OnPlayerSpawned.Invoke(LastSpawnedPlayer.get());
    // A listener may have destroyed the truck: nothing is left to place or bind.
    engine::GameObject* truck = _playerInstance.get();
    if (!truck) {
        engine::Log::Error("[GameplaySpawner] Truk '" + entryId +
                           "' dihapus sebelum terpasang; tidak ada yang di-bind.");
        return;
    }

    if (!keepWorldPosition)
        PlaceAtSpawnPoint(truck->transform(), spawnPoint.get());
    engine::Log::Info(engine::Format("[GameplaySpawner] Spawn '{0}' at index {1}", entryId, index));
    Bind(truck->transform());
}

// Each system is optional: one that isn't in the scene is passed over and the rest are still
// connected. The truck must not be null, since it is used without a check.
void GameplayPlayerSpawner::Bind(engine::Transform* truck) {
    // The interior anchor is found by its name inside the truck, so renaming that object in a
    // prefab changes what the rig receives.
    if (CameraModesController* rig = FoundOnce(cameraModes))
        rig->SetPlayer(truck, FindByNameDeep(truck, "InteriorAnchor"));

    if (PhotoModeManager* photo = FoundOnce(photoMode))
        photo->SetPlayerTruck(truck->gameObject());

    // Searches inactive children too, so a prefab may keep its controller switched off at first.
    auto* controller = truck->GetComponentInChildren<SimpleCarController_Mobile>(true);
    // The warning about a missing controller is given only when there is an input component that
    // needs one.
    if (MobileCarInput* input = FoundOnce(mobileInput)) {
        if (controller) {
            input->controller = controller;
        } else {
            engine::Log::Warning(
                "[GameplaySpawner] SimpleCarController_Mobile tidak ditemukan di prefab gameplay.");
        }
    }
    // Separate from the mobile input above, so steering wheels get the controller even in a scene
    // without that component. Hidden wheels are included.
    if (controller) {
        for (SteeringWheelUI* wheel : engine::FindObjectsOfType<SteeringWheelUI>(true))
            wheel->controller = controller;
    }

    BindAll(&MinimapCameraFollow::target, truck, "MinimapCameraFollow");
    BindAll(&MinimapPlayerArrowUI::player, truck, "MinimapPlayerArrowUI");

    // Connects just the first one found on an active object, and searches anew on every call.
    if (auto* traffic = engine::FindFirstObjectOfType<engine::TrafficComponent>(false)) {
        traffic->player = truck;
        engine::Log::Info("[GameplaySpawner] TrafficComponent terhubung ke player.");
    } else {
        engine::Log::Info("[GameplaySpawner] TrafficComponent tidak ditemukan di scene.");
    }
}

}  // namespace game
