#include "missions/mission_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "missions/mission_test_support.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"

namespace game {
namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Vector3;
using Lines = std::vector<std::string>;

// Adds nothing to the shared fixture; the name only groups these tests.
class MissionManagerTest : public mission_test::MissionTest {};

// Walks the whole flow and records the events in order. The wallet goes from 100 to 2600 with a
// reward of 2500.
TEST_F(MissionManagerTest, AnOfferAcceptedAndDeliveredPaysTheReward) {
    MissionDefinition* bricks = MakeMission("Bata ke Gudang", 2500);
    GameObject* truck = MakeTruck({0, 1, 0});
    Wallet::SetCash(100);
    Lines events;
    manager->onMissionOfferRequested.AddListener(
        [&](MissionDefinition* m) { events.push_back("offer " + m->title); });
    manager->onMissionStarted.AddListener(
        [&](MissionDefinition* m) { events.push_back("started " + m->title); });
    // Asks the manager for its state from inside the event, which pins the rule that the mission
    // is cleared only after its listeners have run.
    manager->onMissionCompleted.AddListener([&](MissionDefinition* m) {
        events.push_back(std::string("completed, on a mission: ") +
                         (manager->IsOnMission() ? "yes" : "no") + ", " + m->title);
    });

    EXPECT_TRUE(manager->OfferMission(bricks, truck));
    EXPECT_EQ(manager->offeredMission.get(), bricks);
    EXPECT_EQ(manager->offeredPlayerRoot.get(), truck);
    manager->AcceptOfferedMission();
    EXPECT_TRUE(manager->IsOnMission());
    EXPECT_FALSE(manager->offeredMission);
    auto* anchor = truck->GetComponentInChildren<CargoAnchor>();
    EXPECT_EQ(manager->currentTruckAnchor.get(), anchor);
    ASSERT_TRUE(anchor->HasCargo());
    // Kept as a raw pointer because the manager and the anchor let go of the cargo on completion,
    // and the test must still ask whether it is alive.
    GameObject* cargo = anchor->currentCargo();
    EXPECT_EQ(manager->spawnedCargoInstance.get(), cargo);
    EXPECT_EQ(cargo->transform()->parent(), anchor->transform());

    EXPECT_TRUE(manager->TryCompleteMission());
    EXPECT_FALSE(manager->IsOnMission());
    EXPECT_FALSE(manager->currentMission);
    EXPECT_EQ(manager->state, MissionState::None);
    EXPECT_FALSE(cargo->alive()) << "the cargo is removed";
    EXPECT_EQ(Wallet::GetCash(), 2600);
    EXPECT_EQ(events, (Lines{"offer Bata ke Gudang", "started Bata ke Gudang",
                             "completed, on a mission: yes, Bata ke Gudang"}));
    EXPECT_EQ(statuses, (Lines{"Tawaran misi: Bata ke Gudang",
                               "Misi dimulai: Bata ke Gudang. Antar ke lokasi dropoff.",
                               "Misi selesai: Bata ke Gudang. +2500 uang"}));
    EXPECT_EQ(manager->lastStatus, statuses.back());
}

// The tag belongs to the log only; the status event and lastStatus carry the bare text.
TEST_F(MissionManagerTest, StatusLinesAreLoggedWithTheMissionTag) {
    engine::LogCapture log;
    MissionDefinition* m = MakeMission("Buah");
    manager->OfferMission(m, MakeTruck({0, 1, 0}));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Mission] Tawaran misi: Buah"));
}

// Separates silent refusals from spoken ones. Null arguments, completing without a mission and
// cancelling without an offer say nothing, while a conflict with an offer or a mission does.
TEST_F(MissionManagerTest, RefusalsAreStatusLinesAndFalse) {
    MissionDefinition* a = MakeMission("A");
    MissionDefinition* b = MakeMission("B");
    GameObject* truck = MakeTruck({0, 1, 0});

    EXPECT_FALSE(manager->OfferMission(nullptr, truck));
    EXPECT_FALSE(manager->OfferMission(a, nullptr));
    EXPECT_FALSE(manager->TryStartMission(nullptr, truck));
    EXPECT_FALSE(manager->TryStartMission(a, nullptr));
    EXPECT_FALSE(manager->TryCompleteMission());
    manager->CancelOfferedMission();
    EXPECT_TRUE(statuses.empty()) << "none of these says anything";

    // Unlike cancelling, accepting with nothing offered is answered with a status line.
    manager->AcceptOfferedMission();
    EXPECT_EQ(LastStatus(), "Tawaran misi tidak valid.");

    // From here the manager is moved through its states: first a pending offer blocks B, then the
    // active mission blocks both a new offer and a direct start. A stays in place throughout.
    ASSERT_TRUE(manager->OfferMission(a, truck));
    EXPECT_FALSE(manager->OfferMission(b, truck));
    EXPECT_EQ(LastStatus(), "Sudah ada tawaran misi yang belum direspon.");
    EXPECT_EQ(manager->offeredMission.get(), a);

    manager->AcceptOfferedMission();
    EXPECT_FALSE(manager->OfferMission(b, truck));
    EXPECT_EQ(LastStatus(), "Selesaikan misi aktif dulu.");
    EXPECT_FALSE(manager->TryStartMission(b, truck));
    EXPECT_EQ(LastStatus(), "Selesaikan misi aktif dulu.");
    EXPECT_EQ(manager->currentMission.get(), a);
}

// The title must be read before the offer is cleared, or the status line could not name it.
// Offering the same mission again shows that no trace of the first offer blocks it.
TEST_F(MissionManagerTest, CancelClearsTheOfferWithItsTitle) {
    MissionDefinition* a = MakeMission("Kursi");
    GameObject* truck = MakeTruck({0, 1, 0});
    manager->OfferMission(a, truck);
    manager->CancelOfferedMission();
    EXPECT_EQ(LastStatus(), "Tawaran misi dibatalkan: Kursi");
    EXPECT_FALSE(manager->offeredMission);
    EXPECT_FALSE(manager->offeredPlayerRoot);
    EXPECT_TRUE(manager->OfferMission(a, truck)) << "idle again";
}

// Two lines come out of one failure: TryStartMission gives the reason, then AcceptOfferedMission
// adds its general line, which is the one left in lastStatus.
TEST_F(MissionManagerTest, AcceptOnATruckWithoutAnAnchorEndsOnTheFailureLine) {
    MissionDefinition* m = MakeMission("Gas");
    GameObject* truck = MakeTruck({0, 1, 0}, /*anchor=*/false);
    manager->OfferMission(m, truck);
    // Drops the line announcing the offer, so that only the lines from accepting are compared.
    statuses.clear();
    manager->AcceptOfferedMission();
    EXPECT_EQ(statuses,
              (Lines{"Truk tidak punya CargoAnchor.", "Gagal memulai misi dari tawaran."}));
    EXPECT_FALSE(manager->IsOnMission());
    EXPECT_FALSE(manager->offeredMission) << "the offer is cleared whatever the result";
}

// Deactivates the object that holds the anchor. The search skips inactive children, so the start
// is refused just as for a truck with no anchor.
TEST_F(MissionManagerTest, AnAnchorOnAnInactiveChildIsNotFound) {
    MissionDefinition* m = MakeMission("Gas");
    GameObject* truck = MakeTruck({0, 1, 0});
    truck->GetComponentInChildren<CargoAnchor>()->gameObject()->SetActive(false);
    EXPECT_FALSE(manager->TryStartMission(m, truck));
    EXPECT_EQ(LastStatus(), "Truk tidak punya CargoAnchor.");
}

// One payout: the mission's reward, the wallet before and after, and the status line expected.
struct RewardCase {
    int reward;
    int cash_before;
    int cash_after;
    const char* status;
};

// Covers both sides of the limit at 1, and the top of the int range: INT_MAX - 10 plus 1000000
// stops at INT_MAX instead of wrapping, while the status line still names the full reward. Zero
// and negative rewards leave the wallet at 10 and drop the amount from the line.
TEST_F(MissionManagerTest, TheRewardGoesIntoTheWalletWhenItIsOneOrMore) {
    const RewardCase cases[] = {
        {2500, 0, 2500, "Misi selesai: M. +2500 uang"},
        {1, 10, 11, "Misi selesai: M. +1 uang"},
        {0, 10, 10, "Misi selesai: M."},
        {-500, 10, 10, "Misi selesai: M."},
        {1000000, INT_MAX - 10, INT_MAX, "Misi selesai: M. +1000000 uang"},
    };
    // One truck serves all the cases, because completing each mission empties its anchor for the
    // next crate.
    GameObject* truck = MakeTruck({0, 1, 0});
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.reward);
        Wallet::SetCash(c.cash_before);
        ASSERT_TRUE(manager->TryStartMission(MakeMission("M", c.reward), truck));
        ASSERT_TRUE(manager->TryCompleteMission());
        EXPECT_EQ(Wallet::GetCash(), c.cash_after);
        EXPECT_EQ(LastStatus(), c.status);
    }
}

// With nothing to mount, the anchor stays empty, and an anchor that is required but empty blocks
// completion. A mission without cargo therefore has to set requireTruckToHaveAnchor to false to be
// completed.
TEST_F(MissionManagerTest, AMissionWithoutCargoThatNeedsAnAnchorNeverCompletes) {
    MissionDefinition* m = MakeMission("Kosong", 1000, /*cargo=*/false);
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(m, truck));
    EXPECT_FALSE(manager->spawnedCargoInstance);
    // The second attempt shows that a refused completion leaves the mission active and gives the
    // same answer again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(manager->TryCompleteMission());
        EXPECT_EQ(LastStatus(), "Muatan tidak ada di truk.");
    }
    EXPECT_TRUE(manager->IsOnMission());
}

// With destroyCargoOnComplete off, the crate stays mounted after the first mission. Mounting onto
// the occupied anchor then logs a warning and yields the crate already there, which the second
// mission adopts and, having the flag on, destroys.
TEST_F(MissionManagerTest, KeptCargoBecomesTheNextMissionsCargo) {
    MissionDefinition* first = MakeMission("Pertama");
    first->destroyCargoOnComplete = false;
    MissionDefinition* second = MakeMission("Kedua");
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(first, truck));
    GameObject* cargo = manager->spawnedCargoInstance.get();
    ASSERT_TRUE(manager->TryCompleteMission());
    auto* anchor = truck->GetComponentInChildren<CargoAnchor>();
    EXPECT_TRUE(cargo->alive());
    EXPECT_EQ(anchor->currentCargo(), cargo);

    engine::LogCapture log;
    ASSERT_TRUE(manager->TryStartMission(second, truck));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[CargoAnchor] Mount gagal: anchor sudah terisi."));
    EXPECT_EQ(manager->spawnedCargoInstance.get(), cargo);
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_FALSE(cargo->alive());
}

TEST_F(MissionManagerTest, WithoutAnAnchorTheCargoIsAFreeCopyAtTheTruck) {
    MissionDefinition* m = MakeMission("Bebas");
    m->requireTruckToHaveAnchor = false;
    GameObject* truck = MakeTruck({5, 1, 7}, /*anchor=*/false);
    truck->transform()->SetRotation(engine::math::Euler(0, 90, 0));
    ASSERT_TRUE(manager->TryStartMission(m, truck));
    GameObject* cargo = manager->spawnedCargoInstance.get();
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->transform()->parent(), nullptr);
    EXPECT_NEAR(glm::distance(cargo->transform()->position(), Vector3(5, 1, 7)), 0, 1e-4f);
    EXPECT_LT(engine::math::Angle(cargo->transform()->rotation(), truck->transform()->rotation()),
              0.01f);
    EXPECT_EQ(cargo->transform()->LocalScale(), Vector3(1, 1.5f, 1)) << "the template's scale";
    cargo->transform()->SetPosition({100, 0, 100});  // wherever it went
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_FALSE(cargo->alive());
}

// The anchor goes with the truck and its Ref then reads as none, which CanCompleteMission treats
// as no anchor to check, even though the mission requires one at the start.
TEST_F(MissionManagerTest, ADestroyedAnchorLetsTheMissionComplete) {
    MissionDefinition* m = MakeMission("Hilang");
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->TryStartMission(m, truck));
    engine::Destroy(truck);
    EXPECT_TRUE(manager->CanCompleteMission());
    EXPECT_TRUE(manager->TryCompleteMission());
}

// The mission looks only at the bound anchor. Unmounting from the first truck blocks completion,
// and a crate on the second truck counts only once its anchor is bound.
TEST_F(MissionManagerTest, AnAnchorWithoutCargoBlocksCompletionUntilRebound) {
    MissionDefinition* m = MakeMission("Pindah");
    GameObject* truck = MakeTruck({0, 1, 0});
    GameObject* other = MakeTruck({10, 1, 0});
    auto* spare = other->GetComponentInChildren<CargoAnchor>();
    ASSERT_TRUE(manager->TryStartMission(m, truck));
    truck->GetComponentInChildren<CargoAnchor>()->Unmount();
    EXPECT_FALSE(manager->CanCompleteMission());
    EXPECT_EQ(LastStatus(), "Muatan tidak ada di truk.");
    spare->Mount(crate);
    manager->RebindTruckAnchorIfNeeded(spare);
    EXPECT_EQ(manager->currentTruckAnchor.get(), spare);
    EXPECT_TRUE(manager->TryCompleteMission());
    // Completion unmounts from the anchor bound at that moment, so it is the spare one that ends
    // up empty.
    EXPECT_FALSE(spare->HasCargo());
    manager->RebindTruckAnchorIfNeeded(spare);
    EXPECT_FALSE(manager->currentTruckAnchor) << "not on a mission: nothing happens";
}

// A pending offer needs its truck as well as its mission, so destroying the truck is enough to
// make it stale. Accepting returns before the offer is cleared; OfferMission then overwrites it
// without complaint.
TEST_F(MissionManagerTest, AnOfferWhoseTruckIsGoneIsInvalidAndMakesWayForTheNext) {
    MissionDefinition* a = MakeMission("A");
    MissionDefinition* b = MakeMission("B");
    GameObject* gone = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->OfferMission(a, gone));
    engine::Destroy(gone);
    manager->AcceptOfferedMission();
    EXPECT_EQ(LastStatus(), "Tawaran misi tidak valid.");
    EXPECT_EQ(manager->offeredMission.get(), a) << "the offer stays recorded";
    // Without the truck that entered the zone the offer can never be taken: the next one wins.
    GameObject* truck = MakeTruck({0, 1, 10});
    EXPECT_TRUE(manager->OfferMission(b, truck));
    EXPECT_EQ(manager->offeredMission.get(), b);
    manager->AcceptOfferedMission();
    EXPECT_EQ(manager->currentMission.get(), b);
}

// Acceptance uses the truck recorded with the offer, wherever it is by then. The anchor's root is
// compared with the truck to show that the mission was bound to that one.
TEST_F(MissionManagerTest, TheOfferStaysWhileTheTruckDrivesAway) {
    MissionDefinition* m = MakeMission("Jauh");
    GameObject* truck = MakeTruck({0, 1, 0});
    ASSERT_TRUE(manager->OfferMission(m, truck));
    Drive(truck, 1);
    manager->AcceptOfferedMission();
    EXPECT_TRUE(manager->IsOnMission());
    EXPECT_EQ(manager->currentTruckAnchor->gameObject()->transform()->root(), truck->transform());
}

TEST_F(MissionManagerTest, TheSoundsPlayOnAcceptAndCompletionOnTheFlatSource) {
    ASSERT_TRUE(manager->sfxSource);
    engine::AudioSource* source = manager->sfxSource.get();
    EXPECT_EQ(source->gameObject(), manager->gameObject()) << "added at start-up";
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_FALSE(source->loop);
    EXPECT_EQ(source->spatialBlend, 0);

    auto start_clip = engine::AudioClip::Create("start", 1, 22050, std::vector<float>(22050, 0.1f));
    auto done_clip = engine::AudioClip::Create("done", 1, 22050, std::vector<float>(22050, 0.1f));
    engine::Ref<engine::AudioClip> start = start_clip.get();
    engine::Ref<engine::AudioClip> done = done_clip.get();
    ASSERT_TRUE(start && done);
    MissionDefinition* m = MakeMission("Suara");
    GameObject* truck = MakeTruck({0, 1, 0});

    ASSERT_TRUE(manager->TryStartMission(m, truck));
    EXPECT_FALSE(source->IsPlaying()) << "a start without the offer plays nothing, no clips yet";
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_FALSE(source->IsPlaying()) << "no clip set";

    manager->sfxMissionStart = start;
    manager->sfxMissionComplete = done;
    ASSERT_TRUE(manager->TryStartMission(m, truck));
    EXPECT_FALSE(source->IsPlaying()) << "only an accepted offer plays the start sound";
    ASSERT_TRUE(manager->TryCompleteMission());
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    manager->OfferMission(m, truck);
    manager->AcceptOfferedMission();
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();

    engine::Destroy(source);
    ASSERT_TRUE(manager->TryCompleteMission()) << "without a source nothing plays, nothing fails";
}

// A source already on the object is reused, and its loop and blend settings are overwritten. The
// count of one shows that none was added beside it.
TEST_F(MissionManagerTest, AnExistingSourceIsTakenAndSetFlat) {
    GameObject* go = GameObject::Create("Other");
    // Kept inactive so that Awake waits until the source is set up and the first manager is gone;
    // otherwise the new manager would find itself a duplicate and be destroyed.
    go->SetActive(false);
    auto* source = go->AddComponent<engine::AudioSource>();
    source->spatialBlend = 1;
    source->loop = true;
    auto* second = go->AddComponent<MissionManager>();
    engine::Destroy(manager->gameObject());
    go->SetActive(true);
    EXPECT_EQ(MissionManager::Instance(), second);
    EXPECT_EQ(second->sfxSource.get(), source);
    EXPECT_EQ(source->spatialBlend, 0);
    EXPECT_FALSE(source->loop);
    EXPECT_EQ(go->GetComponents<engine::AudioSource>().size(), 1u);
}

TEST_F(MissionManagerTest, ASecondManagerDestroysItselfAndTheFirstStaysInCharge) {
    EXPECT_EQ(MissionManager::Instance(), manager);
    GameObject* go = GameObject::Create("Second");
    auto* second = go->AddComponent<MissionManager>();
    EXPECT_FALSE(go->alive());
    (void)second;
    EXPECT_EQ(MissionManager::Instance(), manager);
    EXPECT_EQ(manager->gameObject()->scene(), &test.world().KeptScene()) << "kept across loads";

    engine::Destroy(manager->gameObject());
    EXPECT_EQ(MissionManager::Instance(), nullptr) << "a destroyed manager counts as none";
    auto* third = GameObject::Create("Third")->AddComponent<MissionManager>();
    EXPECT_EQ(MissionManager::Instance(), third);
}

}  // namespace
}  // namespace game
