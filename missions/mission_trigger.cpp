#include "missions/mission_trigger.h"

#include "missions/mission_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"

namespace game {

namespace {
// Capitalised words, which the tests compare with the log lines letter by letter.
const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}
std::string TitleOf(const MissionDefinition* mission) {
    return mission ? mission->title : "null";
}
}  // namespace

// Scene data sets the fields under these names, so a renamed member must keep its string. _manager
// is left out because OnEnable finds it at run time.
void MissionTrigger::Fields(engine::TypeBuilder<MissionTrigger>& t) {
    t.Field("triggerType", &MissionTrigger::triggerType);
    t.Field("mission", &MissionTrigger::mission);
    t.Field("playerTag", &MissionTrigger::playerTag);
    t.Field("requireTagMatch", &MissionTrigger::requireTagMatch);
    t.Field("promptTextPickup", &MissionTrigger::promptTextPickup);
    t.Field("promptTextDropoff", &MissionTrigger::promptTextDropoff);
    t.Field("visualRoot", &MissionTrigger::visualRoot);
    t.Field("autoControlVisuals", &MissionTrigger::autoControlVisuals);
    t.Field("hidePickupWhenActive", &MissionTrigger::hidePickupWhenActive);
    t.Field("showPickupWhenCompleted", &MissionTrigger::showPickupWhenCompleted);
    t.Field("showDropoffWhenActive", &MissionTrigger::showDropoffWhenActive);
    t.Field("hideDropoffWhenCompleted", &MissionTrigger::hideDropoffWhenCompleted);
    t.Field("logVisual", &MissionTrigger::logVisual);
}

ENGINE_REGISTER_COMPONENT(MissionTrigger);

void MissionTrigger::Awake() {
    // Without a trigger collider nothing can enter; the marker still follows the missions.
    engine::Collider* zone = GetComponent<engine::Collider>();
    if (!zone)
        engine::Log::Warning("[MissionTrigger] " + gameObject()->name() +
                             " has no collider: the zone can't be entered.");
    else if (!zone->isTrigger)
        engine::Log::Warning("[MissionTrigger] " + gameObject()->name() +
                             " has a collider that is not a trigger: the zone can't be entered.");
}

void MissionTrigger::ApplyVisual(bool on, const char* verb, bool log) {
    engine::GameObject* marker = visualRoot.get();
    if (marker == gameObject()) {
        // The object stays active, so the zone's collider keeps working.
        for (engine::Renderer* r : marker->GetComponentsInChildren<engine::Renderer>(true))
            r->SetEnabled(on);
        for (engine::Canvas* c : marker->GetComponentsInChildren<engine::Canvas>(true))
            c->SetEnabled(on);
        if (log)
            engine::Log::Info(engine::Format("[MT:{0}] {1} (components) -> {2}",
                                             gameObject()->name(), verb, TrueFalse(on)));
        return;
    }
    marker->SetActive(on);
    if (log)
        engine::Log::Info(engine::Format("[MT:{0}] {1} {2}.activeSelf -> {3}", gameObject()->name(),
                                         verb, marker->name(), TrueFalse(on)));
}

// Works from the current state alone and needs no event, so it can be applied at any time and
// repeated without harm. With no manager at all no mission counts as running: a pickup shows its
// marker and a drop-off hides it.
void MissionTrigger::ApplyMarkerRule(MissionManager* manager, bool log) {
    if (!manager)
        manager = MissionManager::Instance();
    if (!autoControlVisuals || !visualRoot)
        return;
    // The last test keeps a zone without a mission from matching a manager whose currentMission is
    // null as well.
    const bool running = manager && manager->alive() && manager->IsOnMission() &&
                         manager->currentMission == mission && mission;
    // With the default flags a running mission gives true && true, shown, for its drop-off and
    // !(true && true), hidden, for its pickup. The two WhenCompleted flags are not read here; they
    // matter only to OnMissionCompleted.
    const bool visible = triggerType == MissionTriggerType::Dropoff
                             ? running && showDropoffWhenActive
                             : !(running && hidePickupWhenActive);
    ApplyVisual(visible, "Refresh", log);
}

// The way in for the event handlers. A zone without a marker is allowed and is reported only with
// logVisual.
void MissionTrigger::ToggleVisual(bool on) {
    if (!visualRoot) {
        if (logVisual)
            engine::Log::Warning("[MT:" + gameObject()->name() +
                                 "] visualRoot NULL, tidak bisa toggle.");
        return;
    }
    ApplyVisual(on, "Toggle", logVisual);
}

void MissionTrigger::OnEnable() {
    _manager = MissionManager::Instance();
    RefreshVisualAgainstManager(_manager.get());
    if (_manager && autoControlVisuals) {
        _manager->onMissionStarted.AddListener(this, &MissionTrigger::OnMissionStarted);
        _manager->onMissionCompleted.AddListener(this, &MissionTrigger::OnMissionCompleted);
    }
    if (logVisual) {
        engine::GameObject* marker = visualRoot.get();
        engine::Log::Info(engine::Format(
            "[MT:{0}] ENABLE type={1} mission={2} vr={3} vr.activeSelf={4}", gameObject()->name(),
            triggerType, TitleOf(mission.get()), marker ? marker->name() : "(null)",
            TrueFalse(marker && marker->ActiveSelf())));
    }
}

void MissionTrigger::OnDisable() {
    if (_manager && autoControlVisuals) {
        _manager->onMissionStarted.RemoveListener(this, &MissionTrigger::OnMissionStarted);
        _manager->onMissionCompleted.RemoveListener(this, &MissionTrigger::OnMissionCompleted);
    }
}

// The event reaches the zones of other missions too, so the zone compares the mission object
// itself, not its title; null matches nothing. The flag is tested again because it can be switched
// off after the zone subscribed.
void MissionTrigger::OnMissionStarted(MissionDefinition* started) {
    if (!autoControlVisuals)
        return;
    const bool matches = started && mission == started;
    if (logVisual)
        engine::Log::Info(engine::Format(
            "[MT:{0}] OnMissionStarted started={1} matches={2} type={3} showDropoffWhenActive={4}",
            gameObject()->name(), TitleOf(started), TrueFalse(matches), triggerType,
            TrueFalse(showDropoffWhenActive)));
    if (!matches)
        return;
    if (triggerType == MissionTriggerType::Dropoff && showDropoffWhenActive)
        ToggleVisual(true);
    else if (triggerType == MissionTriggerType::Pickup && hidePickupWhenActive)
        ToggleVisual(false);
}

void MissionTrigger::OnMissionCompleted(MissionDefinition* completed) {
    if (!autoControlVisuals)
        return;
    const bool matches = completed && mission == completed;
    if (logVisual)
        engine::Log::Info(
            engine::Format("[MT:{0}] OnMissionCompleted completed={1} matches={2} "
                           "type={3} hideDropoffWhenCompleted={4}",
                           gameObject()->name(), TitleOf(completed), TrueFalse(matches),
                           triggerType, TrueFalse(hideDropoffWhenCompleted)));
    if (!matches)
        return;
    // With its flag off the zone leaves the marker as it is here, but a later ApplyMarkerRule
    // still sets it, as the rule ignores both flags.
    if (triggerType == MissionTriggerType::Dropoff && hideDropoffWhenCompleted)
        ToggleVisual(false);
    else if (triggerType == MissionTriggerType::Pickup && showPickupWhenCompleted)
        ToggleVisual(true);
}

engine::GameObject* MissionTrigger::GetRigidRoot(engine::Collider& collider) {
    if (engine::Rigidbody* body = collider.AttachedRigidbody())
        return body->gameObject();
    if (auto* body = collider.GetComponentInParent<engine::Rigidbody>(true))
        return body->gameObject();
    return collider.gameObject();
}

bool MissionTrigger::PassesPlayerFilter(engine::GameObject* root) const {
    // An undefined tag tests false.
    return !requireTagMatch || (root && root->CompareTag(playerTag));
}

// Runs once for each entering collider, so a truck with two boxes comes here twice. The manager is
// looked up anew, so a zone enabled before the manager existed can still offer and complete.
void MissionTrigger::OnTriggerEnter(engine::Collider& other) {
    MissionManager* manager = MissionManager::Instance();
    if (!manager) {
        engine::Log::Warning("[MissionTrigger] MissionManager not found in scene.");
        return;
    }
    engine::GameObject* root = GetRigidRoot(other);
    if (!PassesPlayerFilter(root))
        return;
    if (logVisual)
        engine::Log::Info(
            engine::Format("[MissionTrigger] {0} entered by: {1}", triggerType, root->name()));
    if (triggerType == MissionTriggerType::Dropoff) {
        if (!manager->IsOnMission() || !mission || manager->currentMission != mission)
            return;
        // Sent before completing, so the prompt precedes the completion status. It goes straight
        // to the event and leaves the manager's lastStatus alone.
        if (!promptTextDropoff.empty())
            manager->onMissionStatusChangedText.Invoke(promptTextDropoff);
        const bool done = manager->TryCompleteMission();
        if (logVisual)
            engine::Log::Info(
                engine::Format("[MissionTrigger] TryCompleteMission = {0}", TrueFalse(done)));
        return;
    }
    // Comes before the prompt, so a pickup stays silent while a mission runs.
    if (manager->IsOnMission())
        return;
    if (!promptTextPickup.empty())
        manager->onMissionStatusChangedText.Invoke(promptTextPickup);
    // The prompt is already out when the offer is refused, as for a zone without a mission or when
    // another offer is still open.
    const bool offered = manager->OfferMission(mission.get(), root);
    if (logVisual)
        engine::Log::Info(
            engine::Format("[MissionTrigger] OfferMission = {0}", TrueFalse(offered)));
}

}  // namespace game
