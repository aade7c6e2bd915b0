#include "missions/mission_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "missions/mission_test_support.h"
#include "missions/mission_visual_refresher.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/canvas.h"

namespace game {
namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Vector3;
using Lines = std::vector<std::string>;
using Type = MissionTriggerType;

// A pickup zone at z 10 and the mission's drop-off at z 40; trucks start at z 0, 10 m from the
// pickup's middle, and drive along +z.
class MissionTriggerTest : public mission_test::MissionTest {
  protected:
    void SetUp() override {
        MissionTest::SetUp();
        mission = MakeMission("Pupuk", 1500);
        pickup = MakeZone("Pickup", Type::Pickup, mission, {0, 1, 10});
        dropoff = MakeZone("Dropoff", Type::Dropoff, mission, {0, 1, 40});
    }
    // Drives from the start into the pickup zone and stops there.
    void EnterPickup(GameObject* truck) { Drive(truck, 0.8f); }
    bool Shown(MissionTrigger* zone) { return zone->visualRoot->ActiveSelf(); }

    MissionDefinition* mission = nullptr;
    MissionTrigger* pickup = nullptr;
    MissionTrigger* dropoff = nullptr;
};

// 0.8 s at 10 m/s brings the truck to about z 8. Its box reaches 1 m further, to z 9, while the
// zone, 6 m deep around z 10, begins at z 7.
TEST_F(MissionTriggerTest, DrivingIntoThePickupOffersItsMissionAfterThePrompt) {
    GameObject* truck = MakeTruck({0, 1, 0});
    EnterPickup(truck);
    EXPECT_EQ(manager->offeredMission.get(), mission);
    EXPECT_EQ(manager->offeredPlayerRoot.get(), truck) << "the body's object, not the collider's";
    EXPECT_EQ(statuses, (Lines{"Tekan Ambil untuk memulai misi ini.", "Tawaran misi: Pupuk"}));
    EXPECT_EQ(manager->lastStatus, "Tawaran misi: Pupuk") << "the prompt is not a status";
}

TEST_F(MissionTriggerTest, EachColliderOfTheTruckEntersOnItsOwn) {
    GameObject* truck = MakeTruck({0, 1, -2}, true, /*colliders=*/2);
    // 11 m from z -2 puts the root at about z 9. The boxes then cover z 8 to 10 and z 10 to 12,
    // both within the zone's 7 to 13. The front box makes the offer; the rear one repeats the
    // prompt and its offer is refused because the first is still open.
    Drive(truck, 1.1f);  // both boxes well inside
    EXPECT_EQ(manager->offeredMission.get(), mission);
    EXPECT_EQ(statuses, (Lines{"Tekan Ambil untuk memulai misi ini.", "Tawaran misi: Pupuk",
                               "Tekan Ambil untuk memulai misi ini.",
                               "Sudah ada tawaran misi yang belum direspon."}));
}

TEST_F(MissionTriggerTest, ADeliveryRunThroughBothZones) {
    GameObject* truck = MakeTruck({0, 1, 0});
    Wallet::SetCash(0);
    EXPECT_TRUE(Shown(pickup));
    EXPECT_FALSE(Shown(dropoff)) << "the rule hides a drop-off marker when enabled";
    EnterPickup(truck);
    manager->AcceptOfferedMission();
    EXPECT_FALSE(Shown(pickup));
    EXPECT_TRUE(Shown(dropoff));
    // Drops the texts of the offer and the start, so the list below holds only what the drop-off
    // causes.
    statuses.clear();
    // From about z 8 the truck goes 30 m to z 38. Its front at z 39 is past the near edge of the
    // drop-off at z 37.
    Drive(truck, 3);  // through the drop-off
    EXPECT_FALSE(manager->IsOnMission());
    EXPECT_EQ(Wallet::GetCash(), 1500);
    EXPECT_EQ(statuses, (Lines{"Menurunkan barang...", "Misi selesai: Pupuk. +1500 uang"}))
        << "one completion, the truck's further entries ignored";
    EXPECT_TRUE(Shown(pickup));
    EXPECT_FALSE(Shown(dropoff));
}

TEST_F(MissionTriggerTest, ZonesOfOtherMissionsAndPickupsDuringAMissionIgnoreTheTruck) {
    MissionDefinition* other = MakeMission("Lain");
    MakeZone("Other pickup", Type::Pickup, other, {0, 1, 25});
    MakeZone("Other dropoff", Type::Dropoff, other, {0, 1, 55});
    GameObject* truck = MakeTruck({0, 1, 0});
    EnterPickup(truck);
    manager->AcceptOfferedMission();
    const Lines before = statuses;
    Drive(truck, 1.2f);  // into the other pickup at 25
    EXPECT_EQ(statuses, before) << "not even the prompt";
    EXPECT_FALSE(manager->offeredMission);
    truck->transform()->SetPosition({0, 1, 47});  // past this mission's drop-off
    test.StepSeconds(0.1f, engine::Time::FixedDeltaTime());
    Drive(truck, 0.6f);  // into the other drop-off
    EXPECT_EQ(statuses, before);
    EXPECT_TRUE(manager->IsOnMission());
}

// truck_tag goes on the object with the body, and an empty one leaves it untagged. player_tag and
// require are set on the pickup, and offered tells whether the entry should lead to an offer.
struct FilterCase {
    const char* what;
    const char* truck_tag;
    const char* player_tag;
    bool require;
    bool offered;
};

TEST_F(MissionTriggerTest, ThePlayerFilterReadsTheRootsTag) {
    const FilterCase cases[] = {
        {"the player's truck", "Player", "Player", true, true},
        {"an untagged car", "", "Player", true, false},
        {"any body with the filter off", "", "Player", false, true},
        {"a tag the project does not define", "Player", "NoSuchTag", true, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        pickup->playerTag = c.player_tag;
        pickup->requireTagMatch = c.require;
        GameObject* truck = MakeTruck({0, 1, 0}, true, 1, c.truck_tag);
        // The collider's own object carries the tag the root lacks: it does not count.
        truck->transform()->GetChild(0)->gameObject()->SetTag("Player");
        statuses.clear();
        EnterPickup(truck);
        EXPECT_EQ(manager->offeredMission.get() == mission, c.offered);
        EXPECT_EQ(statuses.empty(), !c.offered) << "a refused truck ends the handling silently";
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        manager->CancelOfferedMission();
        engine::Destroy(truck);
        test.Step();
    }
}

TEST_F(MissionTriggerTest, WithoutAManagerAnEntryIsAWarning) {
    // An entry asks for the live manager each time, so the reference the zone took when it was
    // enabled does not help here.
    engine::Destroy(manager->gameObject());
    engine::LogCapture log;
    GameObject* truck = MakeTruck({0, 1, 0});
    EnterPickup(truck);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[MissionTrigger] MissionManager not found in scene."));
}

TEST_F(MissionTriggerTest, APickupWithoutAMissionSendsItsPromptAndTheOfferIsRefused) {
    pickup->mission = nullptr;
    GameObject* truck = MakeTruck({0, 1, 0});
    EnterPickup(truck);
    // The prompt is sent before OfferMission sees the null mission, and the refusal adds no status
    // of its own.
    EXPECT_EQ(statuses, (Lines{"Tekan Ambil untuk memulai misi ini."}));
    EXPECT_FALSE(manager->offeredMission);
}

TEST_F(MissionTriggerTest, AZoneWhoseMarkerIsItsOwnObjectSwitchesItsRenderers) {
    GameObject* go = GameObject::Create("Beam zone");
    go->SetActive(false);
    go->transform()->SetPosition({0, 1, 10});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 4, 6};
    auto* own = go->AddComponent<engine::MeshRenderer>();
    GameObject* icon = test.world().CreateObject("Icon", go->transform());
    icon->SetActive(false);
    auto* icon_renderer = icon->AddComponent<engine::MeshRenderer>();
    auto* canvas =
        test.world().CreateObject("Label", go->transform())->AddComponent<engine::Canvas>();
    auto* zone = go->AddComponent<MissionTrigger>();
    zone->mission = mission;
    zone->visualRoot = go;
    engine::Destroy(pickup->gameObject());
    go->SetActive(true);

    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(mission, truck));
    EXPECT_TRUE(go->ActiveSelf());
    EXPECT_FALSE(own->enabled());
    EXPECT_FALSE(icon_renderer->enabled()) << "inactive children too";
    EXPECT_FALSE(canvas->enabled());
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_TRUE(own->enabled());
    EXPECT_TRUE(icon_renderer->enabled());
    EXPECT_TRUE(canvas->enabled());

    // A hidden pickup still offers its mission.
    MissionDefinition* next = MakeMission("Berikut");
    ASSERT_TRUE(manager->TryStartMission(next, MakeTruck({20, 1, 0})));
    zone->mission = next;
    zone->RefreshVisualAgainstManager(nullptr);
    EXPECT_FALSE(own->enabled());
    ASSERT_TRUE(manager->TryCompleteMission());
    zone->mission = mission;
    own->SetEnabled(false);
    EnterPickup(truck);
    EXPECT_EQ(manager->offeredMission.get(), mission);
}

// Both zones are made after the start event, so only the refresh in OnEnable can set their
// markers.
TEST_F(MissionTriggerTest, AZoneEnabledDuringItsMissionShowsTheRightMarkerAtOnce) {
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(mission, truck));
    MissionTrigger* late_pickup = MakeZone("Late pickup", Type::Pickup, mission, {30, 1, 0});
    MissionTrigger* late_dropoff = MakeZone("Late dropoff", Type::Dropoff, mission, {60, 1, 0});
    EXPECT_FALSE(Shown(late_pickup));
    EXPECT_TRUE(Shown(late_dropoff));
}

// With both flags off the completion handler touches neither marker, so the states expected after
// completion must come from ApplyMarkerRule, which does not read these flags.
TEST_F(MissionTriggerTest, TheRuleDecidesAfterTheEventsWhateverTheFlagsSay) {
    dropoff->hideDropoffWhenCompleted = false;
    pickup->showPickupWhenCompleted = false;
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(mission, truck));
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_TRUE(Shown(pickup));
    EXPECT_FALSE(Shown(dropoff));

    // Without automatic markers a zone leaves its marker alone.
    pickup->autoControlVisuals = false;
    pickup->gameObject()->SetActive(false);
    pickup->gameObject()->SetActive(true);
    // Shown by hand, so that a start which still hid this pickup's marker would be noticed.
    pickup->visualRoot->SetActive(true);
    ASSERT_TRUE(manager->TryStartMission(mission, truck));
    EXPECT_TRUE(Shown(pickup));
}

TEST_F(MissionTriggerTest, DisabledZonesStopListening) {
    const size_t listeners = manager->onMissionStarted.CodeListenerCount();
    pickup->SetEnabled(false);
    EXPECT_EQ(manager->onMissionStarted.CodeListenerCount(), listeners - 1);
    EXPECT_EQ(manager->onMissionCompleted.CodeListenerCount(), listeners - 1);
    pickup->SetEnabled(true);
    EXPECT_EQ(manager->onMissionStarted.CodeListenerCount(), listeners);
}

TEST_F(MissionTriggerTest, TheRefresherAppliesTheRuleToEveryZoneWithAMarker) {
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(mission, truck));
    pickup->visualRoot->SetActive(true);
    dropoff->gameObject()->SetActive(false);
    dropoff->visualRoot->SetActive(false);
    engine::LogCapture log;
    pickup->logVisual = true;
    auto* refresher = GameObject::Create("Refresher")->AddComponent<MissionVisualRefresher>();
    EXPECT_FALSE(Shown(pickup));
    EXPECT_TRUE(Shown(dropoff)) << "inactive zones included";
    EXPECT_TRUE(log.entries().empty()) << "the refresher writes nothing";

    refresher->refreshOnStart = false;
    pickup->visualRoot->SetActive(true);
    refresher->SetEnabled(false);
    refresher->SetEnabled(true);
    EXPECT_TRUE(Shown(pickup));
    refresher->Refresh();
    EXPECT_FALSE(Shown(pickup));
}

TEST_F(MissionTriggerTest, DiagnosticLinesWithLogVisual) {
    engine::LogCapture log;
    pickup->logVisual = true;
    // Switching the object off and on runs OnEnable again, this time with logging. The refresh
    // line comes first, then the ENABLE line with the resulting state.
    pickup->gameObject()->SetActive(false);
    pickup->gameObject()->SetActive(true);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[MT:Pickup] Refresh Beam.activeSelf -> True"));
    EXPECT_TRUE(log.Has(LogLevel::Info,
                        "[MT:Pickup] ENABLE type=Pickup mission=Pupuk vr=Beam vr.activeSelf=True"));
    GameObject* truck = MakeTruck({0, 1, 0});
    EnterPickup(truck);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[MissionTrigger] Pickup entered by: Truck"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[MissionTrigger] OfferMission = True"));
    manager->AcceptOfferedMission();
    EXPECT_TRUE(log.Has(LogLevel::Info,
                        "[MT:Pickup] OnMissionStarted started=Pupuk matches=True type=Pickup "
                        "showDropoffWhenActive=True"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[MT:Pickup] Toggle Beam.activeSelf -> False"));

    // Without a marker the rule returns silently, so the warning comes from the completion handler
    // through ToggleVisual.
    pickup->visualRoot = nullptr;
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[MT:Pickup] visualRoot NULL, tidak bisa toggle."));
}

TEST_F(MissionTriggerTest, AZoneWithoutATriggerColliderSaysSoAndKeepsItsMarker) {
    engine::LogCapture log;
    MissionTrigger* bare = MakeZone("Bare", Type::Dropoff, mission, {80, 1, 0});
    bare->gameObject()->SetActive(false);
    // The box goes after MakeZone has already activated the zone, so Awake found a proper trigger.
    // The warning is therefore checked on a second object, which has no collider when its
    // component is added.
    engine::Destroy(bare->GetComponent<engine::BoxCollider>());
    bare->gameObject()->SetActive(true);
    GameObject* go = GameObject::Create("Bare 2");
    go->AddComponent<MissionTrigger>();
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "Bare 2 has no collider"));
    ASSERT_TRUE(manager->TryStartMission(mission, MakeTruck({0, 1, 0})));
    // The marker depends on the manager's events and the rule, neither of which needs a collider.
    EXPECT_TRUE(Shown(bare));
}

}  // namespace
}  // namespace game
