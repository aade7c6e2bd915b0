#pragma once

// Shared by the mission tests: an engine on the assets under assets/test/missions, with a
// mission manager, missions made in code, trucks of real bodies and trigger zones.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "missions/cargo_anchor.h"
#include "missions/mission_definition.h"
#include "missions/mission_manager.h"
#include "missions/mission_trigger.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "progress/wallet.h"

namespace game::mission_test {

using engine::GameObject;
using engine::Vector3;

inline std::filesystem::path MissionAssets() {
    return engine::TestEngine::DefaultAssetsRoot() / "test" / "missions";
}

class MissionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        manager = GameObject::Create("Missions")->AddComponent<MissionManager>();
        manager->onMissionStatusChangedText.AddListener(
            [this](const std::string& s) { statuses.push_back(s); });
        crate = test.assets().LoadTemplate("templates/Crate.json");
        ASSERT_TRUE(crate);
    }

    MissionDefinition* MakeMission(const std::string& title, int reward = 1000, bool cargo = true) {
        auto mission = std::make_unique<MissionDefinition>();
        mission->title = title;
        mission->description = "Deskripsi " + title;
        mission->rewardCash = reward;
        if (cargo)
            mission->cargoPrefab = crate;
        missions.push_back(std::move(mission));
        return missions.back().get();
    }

    // A body without gravity tagged "Player": its colliders on children (one box each), and a
    // cargo anchor on a child when asked.
    GameObject* MakeTruck(Vector3 at, bool anchor = true, int colliders = 1,
                          const std::string& tag = "Player") {
        GameObject* root = GameObject::Create("Truck");
        root->transform()->SetPosition(at);
        if (!tag.empty())
            root->SetTag(tag);
        root->SetLayer(test.project().NameToLayer("Vehicle"));
        auto* body = root->AddComponent<engine::Rigidbody>();
        body->mass = 1000;
        body->useGravity = false;
        for (int i = 0; i < colliders; ++i) {
            GameObject* part =
                test.world().CreateObject("Body " + std::to_string(i + 1), root->transform());
            part->transform()->SetLocalPosition({0, 0, 2.0f * static_cast<float>(i)});
            part->SetLayer(root->layer());
            part->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 2};
        }
        if (anchor) {
            GameObject* point = test.world().CreateObject("CargoPoint", root->transform());
            point->transform()->SetLocalPosition({0, 1, -1});
            point->AddComponent<CargoAnchor>();
        }
        return root;
    }

    // A trigger box 6 m wide with a marker child, built inactive so its fields are set before
    // its callbacks run.
    MissionTrigger* MakeZone(const std::string& name, MissionTriggerType type,
                             MissionDefinition* mission, Vector3 at, bool marker = true) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {6, 4, 6};
        auto* zone = go->AddComponent<MissionTrigger>();
        zone->triggerType = type;
        zone->mission = mission;
        if (marker)
            zone->visualRoot = test.world().CreateObject("Beam", go->transform());
        go->SetActive(true);
        return zone;
    }

    // Moves the body at `speed` along +z for `seconds` of fixed steps.
    void Drive(GameObject* truck, float seconds, float speed = 10) {
        truck->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, speed});
        test.StepSeconds(seconds, engine::Time::FixedDeltaTime());
        truck->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 0});
    }

    std::string LastStatus() const { return statuses.empty() ? "" : statuses.back(); }

    engine::TestEngine test{{MissionAssets(), "project.json"}};
    MissionManager* manager = nullptr;
    engine::Ref<engine::Template> crate;
    std::vector<std::unique_ptr<MissionDefinition>> missions;
    std::vector<std::string> statuses;
};

}  // namespace game::mission_test
