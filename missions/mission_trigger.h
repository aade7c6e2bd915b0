#pragma once

#include <string>

#include "missions/mission_definition.h"
#include "missions/mission_trigger_type.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/physics/collider.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class MissionManager;

// A trigger zone of one mission: a pickup zone offers its mission when the player's truck drives
// in, a drop-off zone completes it while it runs. The zone's marker follows the mission state.
class MissionTrigger : public engine::Component {
  public:
    MissionTriggerType triggerType = MissionTriggerType::Pickup;
    engine::Ref<MissionDefinition> mission;
    std::string playerTag = "Player";
    bool requireTagMatch = true;
    std::string promptTextPickup = "Tekan Ambil untuk memulai misi ini.";
    std::string promptTextDropoff = "Menurunkan barang...";
    // The marker; the zone's own object switches its renderers and canvases instead.
    engine::Ref<engine::GameObject> visualRoot;
    bool autoControlVisuals = true;
    bool hidePickupWhenActive = true;
    bool showPickupWhenCompleted = true;
    bool showDropoffWhenActive = true;
    bool hideDropoffWhenCompleted = true;
    bool logVisual = false;

    // Sets the marker from the manager's state (none: the live manager).
    void RefreshVisualAgainstManager(MissionManager* manager) {
        ApplyMarkerRule(manager, logVisual);
    }
    // The same, writing the diagnostic line only when asked.
    void ApplyMarkerRule(MissionManager* manager, bool log);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void Fields(engine::TypeBuilder<MissionTrigger>& t);

  private:
    void OnMissionStarted(MissionDefinition* started);
    void OnMissionCompleted(MissionDefinition* completed);
    static engine::GameObject* GetRigidRoot(engine::Collider& collider);
    bool PassesPlayerFilter(engine::GameObject* root) const;
    void ToggleVisual(bool on);
    // Shows or hides the marker; with log writes the line made from the verb.
    void ApplyVisual(bool on, const char* verb, bool log);

    engine::Ref<MissionManager> _manager;
};

}  // namespace game
