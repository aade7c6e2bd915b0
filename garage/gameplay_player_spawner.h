#pragma once

#include <string_view>

#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace game {

class CameraModesController;
class MobileCarInput;
class PhotoModeManager;
class TruckDatabase;

// The driving scene's player truck: before the first frame it resolves the stored selection
// among the owned trucks, spawns that truck's driving model at spawnPoint and hands it to the
// camera rig, photo mode and its orbit camera, the driving buttons, every steering wheel, every
// minimap camera and player arrow and the road traffic. Each binding target is optional.
class GameplayPlayerSpawner : public engine::Component {
  public:
    engine::Ref<TruckDatabase> database;
    engine::Ref<engine::Transform> spawnPoint;
    bool keepWorldPosition = false;
    // Found in the scene (active objects) when not set, and kept.
    engine::Ref<CameraModesController> cameraModes;
    engine::Ref<PhotoModeManager> photoMode;
    engine::Ref<MobileCarInput> mobileInput;

    // Hooks for other code: the truck spawned last (none once it is destroyed), and an event
    // raised with it right after it is made, before it is placed under the spawn point.
    static engine::Ref<engine::Transform> LastSpawnedPlayer;
    static engine::Event<engine::Transform*> OnPlayerSpawned;

    void Start() override;

    // The first of root and its descendants (inactive ones included, root first, depth first)
    // named exactly name; none for a missing root.
    static engine::Transform* FindByNameDeep(engine::Transform* root, std::string_view name);

    engine::GameObject* playerInstance() const { return _playerInstance.get(); }

    // Forgets the static hooks between tests.
    static void ResetForTesting();

    static void Fields(engine::TypeBuilder<GameplayPlayerSpawner>& t);

  private:
    void Spawn();
    void Bind(engine::Transform* truck);

    engine::Ref<engine::GameObject> _playerInstance;
};

}  // namespace game
