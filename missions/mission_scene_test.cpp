// The manager kept across scene loads, with zones, trucks and mission texts from scene data.

#include <gtest/gtest.h>

#include <string>

#include "missions/mission_manager.h"
#include "missions/mission_test_support.h"
#include "missions/mission_trigger.h"
#include "missions/mission_ui.h"

namespace game {
namespace {

using engine::GameObject;

class MissionSceneTest : public ::testing::Test {
  protected:
    void Load(const std::string& name) {
        ASSERT_TRUE(test.LoadScene(name));
        test.Step();
        manager = MissionManager::Instance();
        ASSERT_NE(manager, nullptr);
        truck = engine::FindWithTag("Player");
        ASSERT_NE(truck, nullptr);
    }
    MissionTrigger* Zone(const std::string& name) {
        GameObject* go = test.world().FindByName(name);
        return go ? go->GetComponent<MissionTrigger>() : nullptr;
    }
    MissionUI* Text() { return test.world().FindFirst<MissionUI>(true); }
    // Drives the scene's truck along +z for the given time.
    void Drive(float seconds) {
        auto* body = truck->GetComponent<engine::Rigidbody>();
        body->SetVelocity({0, 0, 10});
        test.StepSeconds(seconds, engine::Time::FixedDeltaTime());
        body->SetVelocity({0, 0, 0});
    }

    engine::TestEngine test{{mission_test::MissionAssets(), "project.json"}};
    MissionManager* manager = nullptr;
    GameObject* truck = nullptr;
};

TEST_F(MissionSceneTest, ASecondManagerInALaterSceneDestroysItselfUnheard) {
    Load("Depot");
    MissionManager* first = manager;
    Load("Harbour");
    EXPECT_EQ(MissionManager::Instance(), first);
    EXPECT_EQ(test.world().FindAll<MissionManager>(true).size(), 1u);
    Drive(2.2f);  // into the pickup: status lines on the kept manager
    EXPECT_EQ(first->offeredMission->title, "Bata ke Gudang");
    GameObject* flag = test.world().FindByName("Flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->ActiveSelf()) << "the destroyed manager's scene listener never ran";
}

TEST_F(MissionSceneTest, ARunningMissionCarriesOverAndCompletesWithoutCargo) {
    Load("Depot");
    Wallet::SetCash(0);
    Drive(2.2f);
    manager->AcceptOfferedMission();
    ASSERT_TRUE(manager->IsOnMission());
    Load("Harbour");
    EXPECT_TRUE(manager->IsOnMission());
    EXPECT_FALSE(manager->currentTruckAnchor) << "gone with its scene";
    EXPECT_FALSE(Zone("Pickup")->visualRoot->ActiveSelf());
    EXPECT_TRUE(Zone("Dropoff")->visualRoot->ActiveSelf());
    EXPECT_EQ(Text()->hintText->text, "") << "the new scene's texts start empty";
    Drive(2.2f);  // the pickup ignores the truck
    EXPECT_FALSE(manager->offeredMission);
    Drive(4);
    EXPECT_FALSE(manager->IsOnMission());
    EXPECT_EQ(Wallet::GetCash(), 2500);
    EXPECT_EQ(Text()->objectiveText->text, "Selesai!");
}

TEST_F(MissionSceneTest, AnOfferLeftOpenInAnOldSceneDoesNotBlockTheNext) {
    Load("Depot");
    Drive(2.2f);
    ASSERT_TRUE(manager->offeredMission);
    Load("Harbour");
    EXPECT_TRUE(manager->offeredMission) << "nothing runs on a load";
    Drive(2.2f);
    // The offer's first truck went with Depot, so a new offer may replace it and now points to
    // Harbour's truck.
    EXPECT_EQ(manager->offeredPlayerRoot.get(), truck) << "the stale offer made way";
    EXPECT_EQ(manager->lastStatus, "Tawaran misi: Bata ke Gudang");
}

TEST_F(MissionSceneTest, ListenersOfUnloadedScenesDoNotPileUpOnTheKeptManager) {
    Load("Depot");
    const size_t status = manager->onMissionStatusChangedText.CodeListenerCount();
    const size_t started = manager->onMissionStarted.CodeListenerCount();
    for (int i = 0; i < 4; ++i)
        Load(i % 2 ? "Depot" : "Harbour");
    EXPECT_EQ(manager->onMissionStatusChangedText.CodeListenerCount(), status);
    EXPECT_EQ(manager->onMissionStarted.CodeListenerCount(), started);
}

}  // namespace
}  // namespace game
