#pragma once

#include <string>

#include "missions/cargo_anchor.h"
#include "missions/mission_definition.h"
#include "missions/mission_state.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// The single delivery flow, kept across scene loads: records the offer a pickup zone makes,
// starts the accepted mission with its cargo on the truck's anchor, and completes it at the
// drop-off, paying the reward into the wallet. Nothing of it is stored.
class MissionManager : public engine::Component {
  public:
    // The live manager, or none.
    static MissionManager* Instance() { return instance_.get(); }

    engine::Ref<MissionDefinition> currentMission;
    MissionState state = MissionState::None;
    engine::Ref<engine::GameObject> spawnedCargoInstance;
    engine::Ref<CargoAnchor> currentTruckAnchor;
    engine::Ref<MissionDefinition> offeredMission;
    engine::Ref<engine::GameObject> offeredPlayerRoot;

    engine::Event<MissionDefinition*> onMissionStarted;
    engine::Event<MissionDefinition*> onMissionCompleted;
    engine::Event<const std::string&> onMissionStatusChangedText;
    engine::Event<MissionDefinition*> onMissionOfferRequested;

    engine::Ref<engine::AudioSource> sfxSource;
    engine::Ref<engine::AudioClip> sfxMissionStart;
    engine::Ref<engine::AudioClip> sfxMissionComplete;
    float sfxStartVolume = 1;
    float sfxCompleteVolume = 1;
    std::string lastStatus;

    bool IsOnMission() const { return currentMission && state == MissionState::Active; }
    // An offer counts only while its mission and the truck that entered the zone are live.
    bool HasPendingOffer() const { return offeredMission && offeredPlayerRoot; }

    bool OfferMission(MissionDefinition* mission, engine::GameObject* playerTruckRoot);
    void AcceptOfferedMission();
    void CancelOfferedMission();
    bool TryStartMission(MissionDefinition* mission, engine::GameObject* playerTruck);
    bool CanCompleteMission();
    bool TryCompleteMission();
    void RebindTruckAnchorIfNeeded(CargoAnchor* anchor);

    void Awake() override;

    static void Fields(engine::TypeBuilder<MissionManager>& t);

  private:
    void SetStatus(const std::string& text);
    void PlaySfx(const engine::Ref<engine::AudioClip>& clip, float volume);
    void ForceRefreshAllMissionTriggerVisuals();

    static engine::Ref<MissionManager> instance_;
};

}  // namespace game
