#include "missions/mission_manager.h"

#include "missions/mission_trigger.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "progress/wallet.h"

namespace game {

// Reads as none once the manager it points to is destroyed, which lets a later manager take over
// in Awake.
engine::Ref<MissionManager> MissionManager::instance_;

// OfferMission and TryStartMission are not registered, so they are reached from code and not by
// name.
void MissionManager::Fields(engine::TypeBuilder<MissionManager>& t) {
    t.Field("currentMission", &MissionManager::currentMission);
    t.Field("state", &MissionManager::state);
    t.Field("spawnedCargoInstance", &MissionManager::spawnedCargoInstance);
    t.Field("currentTruckAnchor", &MissionManager::currentTruckAnchor);
    t.Field("offeredMission", &MissionManager::offeredMission);
    t.Field("offeredPlayerRoot", &MissionManager::offeredPlayerRoot);
    t.Field("onMissionStarted", &MissionManager::onMissionStarted);
    t.Field("onMissionCompleted", &MissionManager::onMissionCompleted);
    t.Field("onMissionStatusChangedText", &MissionManager::onMissionStatusChangedText);
    t.Field("onMissionOfferRequested", &MissionManager::onMissionOfferRequested);
    t.Field("sfxSource", &MissionManager::sfxSource);
    t.Field("sfxMissionStart", &MissionManager::sfxMissionStart);
    t.Field("sfxMissionComplete", &MissionManager::sfxMissionComplete);
    t.Field("sfxStartVolume", &MissionManager::sfxStartVolume);
    t.Field("sfxCompleteVolume", &MissionManager::sfxCompleteVolume);
    t.Field("lastStatus", &MissionManager::lastStatus);
    t.Method("AcceptOfferedMission", &MissionManager::AcceptOfferedMission);
    t.Method("CancelOfferedMission", &MissionManager::CancelOfferedMission);
    t.Method("CanCompleteMission", &MissionManager::CanCompleteMission);
    t.Method("TryCompleteMission", &MissionManager::TryCompleteMission);
    t.Method("RebindTruckAnchorIfNeeded", &MissionManager::RebindTruckAnchorIfNeeded);
}

ENGINE_REGISTER_COMPONENT(MissionManager);

void MissionManager::Awake() {
    if (instance_ && instance_.get() != this) {
        // The first manager, with its listeners and clips, stays in charge.
        engine::Destroy(gameObject());
        // Leaves before instance_ and the audio source are touched, so a duplicate neither takes
        // over nor is kept across scene loads.
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(gameObject());
    if (!sfxSource) {
        sfxSource = GetComponent<engine::AudioSource>();
        if (!sfxSource)
            sfxSource = gameObject()->AddComponent<engine::AudioSource>();
    }
    // Applies to a source set in data as well as to one just added: whatever its settings were, it
    // ends up silent at start, unlooped and flat.
    if (engine::AudioSource* source = sfxSource.get()) {
        source->playOnAwake = false;
        source->loop = false;
        source->spatialBlend = 0;
    }
}

// lastStatus is written before the event, so a listener that reads it gets the same text it was
// passed.
void MissionManager::SetStatus(const std::string& text) {
    lastStatus = text;
    engine::Log::Info("[Mission] " + text);
    onMissionStatusChangedText.Invoke(text);
}

void MissionManager::PlaySfx(const engine::Ref<engine::AudioClip>& clip, float volume) {
    if (clip && sfxSource)
        sfxSource->PlayOneShot(clip, engine::math::Clamp01(volume));
}

// Null arguments are refused silently; a running mission or a live pending offer is refused with a
// status line and keeps its place.
bool MissionManager::OfferMission(MissionDefinition* mission, engine::GameObject* playerTruckRoot) {
    if (!mission || !playerTruckRoot)
        return false;
    if (IsOnMission()) {
        SetStatus("Selesaikan misi aktif dulu.");
        return false;
    }
    if (HasPendingOffer()) {
        SetStatus("Sudah ada tawaran misi yang belum direspon.");
        return false;
    }
    // A stale offer (its truck went with a scene) is dropped here, or no mission could ever be
    // offered again.
    offeredMission = mission;
    offeredPlayerRoot = playerTruckRoot;
    // The offer is already recorded here, so a listener can answer it at once. The dialog opens
    // before the status line goes out.
    onMissionOfferRequested.Invoke(mission);
    SetStatus("Tawaran misi: " + mission->title);
    return true;
}

// Needs both the mission and the truck to be live; otherwise it reports that and leaves the
// recorded offer as it is.
void MissionManager::AcceptOfferedMission() {
    if (!offeredMission || !offeredPlayerRoot) {
        SetStatus("Tawaran misi tidak valid.");
        return;
    }
    // The offer is cleared only after this call, which takes its arguments from it, so
    // onMissionStarted listeners still find it recorded. It is cleared on failure too.
    const bool started = TryStartMission(offeredMission.get(), offeredPlayerRoot.get());
    offeredMission.Reset();
    offeredPlayerRoot.Reset();
    if (started)
        PlaySfx(sfxMissionStart, sfxStartVolume);
    else
        SetStatus("Gagal memulai misi dari tawaran.");
}

void MissionManager::CancelOfferedMission() {
    if (offeredMission)
        SetStatus("Tawaran misi dibatalkan: " + offeredMission->title);
    offeredMission.Reset();
    offeredPlayerRoot.Reset();
}

// Can be called without an offer, and then no start sound is played. The checks come first, so a
// refusal leaves no cargo behind.
bool MissionManager::TryStartMission(MissionDefinition* mission, engine::GameObject* playerTruck) {
    if (!mission || !playerTruck)
        return false;
    if (IsOnMission()) {
        SetStatus("Selesaikan misi aktif dulu.");
        return false;
    }
    // With false, an anchor on an inactive child is not found and counts as missing.
    CargoAnchor* anchor = playerTruck->GetComponentInChildren<CargoAnchor>(false);
    if (mission->requireTruckToHaveAnchor && !anchor) {
        SetStatus("Truk tidak punya CargoAnchor.");
        return false;
    }
    engine::GameObject* cargo = nullptr;
    if (mission->cargoPrefab) {
        if (anchor) {
            cargo = anchor->Mount(mission->cargoPrefab);
        } else {
            engine::Transform* root = playerTruck->transform();
            cargo = engine::Instantiate(mission->cargoPrefab, root->position(), root->rotation());
        }
    }
    currentMission = mission;
    state = MissionState::Active;
    spawnedCargoInstance = cargo;
    currentTruckAnchor = anchor;
    onMissionStarted.Invoke(mission);
    SetStatus("Misi dimulai: " + mission->title + ". Antar ke lokasi dropoff.");
    ForceRefreshAllMissionTriggerVisuals();
    return true;
}

// Not a plain query: when cargo is missing it also sends a status line. An anchor that was never
// there or has been destroyed does not block completion; a live one without cargo does, if the
// mission requires an anchor.
bool MissionManager::CanCompleteMission() {
    if (!IsOnMission())
        return false;
    if (!currentMission->requireTruckToHaveAnchor || !currentTruckAnchor ||
        currentTruckAnchor->HasCargo())
        return true;
    SetStatus("Muatan tidak ada di truk.");
    return false;
}

// Pays, reports and notifies first and clears the mission last, so onMissionCompleted listeners
// see IsOnMission() as true.
bool MissionManager::TryCompleteMission() {
    if (!CanCompleteMission())
        return false;
    // Held by a Ref of its own: a listener may change currentMission.
    const engine::Ref<MissionDefinition> mission = currentMission;
    const int reward = mission->rewardCash;
    if (reward >= 1) {
        Wallet::AddCash(reward);
        SetStatus(engine::Format("Misi selesai: {0}. +{1} uang", mission->title, reward));
    } else {
        SetStatus("Misi selesai: " + mission->title + ".");
    }
    PlaySfx(sfxMissionComplete, sfxCompleteVolume);
    onMissionCompleted.Invoke(mission.get());
    if (mission && mission->destroyCargoOnComplete) {
        // The bound anchor comes first, so after a rebind the cargo on the new anchor is removed.
        // spawnedCargoInstance serves for free cargo or when the anchor is gone.
        if (currentTruckAnchor)
            currentTruckAnchor->Unmount();
        else if (spawnedCargoInstance)
            engine::Destroy(spawnedCargoInstance.get());
    }
    currentMission.Reset();
    state = MissionState::None;
    spawnedCargoInstance.Reset();
    currentTruckAnchor.Reset();
    ForceRefreshAllMissionTriggerVisuals();
    return true;
}

// Moves no cargo, only the reference that completion checks. Outside a mission it does nothing, so
// no stale anchor is left for the idle state.
void MissionManager::RebindTruckAnchorIfNeeded(CargoAnchor* anchor) {
    if (IsOnMission() && anchor && anchor->alive())
        currentTruckAnchor = anchor;
}

// Zones take their look from the manager passed in, so call this after currentMission and state
// are updated.
void MissionManager::ForceRefreshAllMissionTriggerVisuals() {
    for (MissionTrigger* zone : engine::FindObjectsOfType<MissionTrigger>(true))
        zone->RefreshVisualAgainstManager(this);
}

}  // namespace game
