// Off the road in town, as every truck of the catalogue drives it: up a block's kerb from a
// standstill, square on and at a slant, and back out from a house it was driven into.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "driving/simple_car_controller_mobile.h"
#include "platform/data/testing.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "progress/owned_trucks_store.h"
#include "progress/selected_truck_store.h"
#include "textures/truck_id_tag.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

using engine::Vector3;

struct Truck {
    const char* id;
    int index;
};

class TownKerb : public ::testing::TestWithParam<Truck> {
  protected:
    void SetUp() override {
        OwnedTrucksStore::Unlock(GetParam().id);
        SelectedTruckStore::Save(GetParam().id, GetParam().index);
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step();
        player = test.world().FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        auto* tag = player->GetComponent<TruckIdTag>();
        ASSERT_TRUE(tag && tag->id == GetParam().id) << "another truck came";
        truck = player->GetComponent<SimpleCarController_Mobile>();
        ASSERT_NE(truck, nullptr);
        for (auto* wheel : player->GetComponentsInChildren<engine::WheelCollider>()) {
            nose = std::max(nose, wheel->transform()->LocalPosition().z + wheel->radius);
            side = std::max(side, std::abs(wheel->transform()->LocalPosition().x));
        }
    }
    // Standing still at `at` heading `yaw`, a second to settle.
    void Place(Vector3 at, float yaw) {
        player->transform()->SetPosition(at + Vector3(0, 0.2f, 0));
        player->transform()->SetRotation(engine::math::Euler(0, yaw, 0));
        truck->body()->SetVelocity({0, 0, 0});
        test.StepSeconds(1);
    }
    void Reverse() {
        truck->SetReverse(true);
        test.Step();
        truck->SetReverse(false);
    }
    int WheelsOn(const std::string& what) {
        int n = 0;
        for (auto* wheel : player->GetComponentsInChildren<engine::WheelCollider>()) {
            engine::WheelHit hit;
            n += wheel->GetGroundHit(hit) && hit.collider &&
                 hit.collider->gameObject()->name() == what;
        }
        return n;
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::GameObject* player = nullptr;
    SimpleCarController_Mobile* truck = nullptr;
    float nose = 0;  // front tyres' leading edge ahead of the root
    float side = 0;  // wheels' distance out from the middle
};

TEST_P(TownKerb, ClimbsAKerbFromAStandstillSquareOnAndAtASlant) {
    // The avenue's east kerb, between its lamp posts.
    const double kerb = TownGrid::RoadLine(3) + TownGrid::kRoadWidth / 2;
    for (const float yaw : {90.0f, 30.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        // The tyre nearest the kerb 30 cm short of it.
        const float a = yaw * engine::math::kDeg2Rad;
        Place({static_cast<float>(kerb) - 0.3f - nose * std::sin(a) - side * std::cos(a), 0, -50},
              yaw);
        ASSERT_EQ(WheelsOn("Asphalt"), 4);
        truck->SetThrottle(0.4f);
        float worst_roll = 0;
        for (int step = 0; step < 80 && WheelsOn("Kerb") < 4; ++step) {
            test.StepSeconds(0.1f);
            const Vector3 e = player->transform()->EulerAngles();
            worst_roll = std::max(worst_roll, std::abs(engine::math::DeltaAngle(0, e.z)));
        }
        truck->SetThrottle(0);
        EXPECT_EQ(WheelsOn("Kerb"), 4) << "not up on the pavement within 8 s";
        EXPECT_LT(worst_roll, 10) << "tipped";
    }
}

TEST_P(TownKerb, ReversesFreeOfAHouseItWasDrivenInto) {
    // The west wall of the south-west house of a lawn block by the town's edge, met at 45
    // degrees at full throttle.
    Place({-80, 0, -126}, 45);
    truck->SetThrottle(1);
    test.StepSeconds(6);
    const Vector3 stuck = player->transform()->position();
    ASSERT_LT(glm::length(truck->body()->velocity()), 0.5f) << "never reached the house";
    Reverse();
    test.StepSeconds(4);
    EXPECT_GT(glm::distance(player->transform()->position(), stuck), 4) << "still at the wall";
}

INSTANTIATE_TEST_SUITE_P(EveryTruck, TownKerb,
                         ::testing::Values(Truck{"rusa_bak", 0}, Truck{"kenari_boks", 1},
                                           Truck{"pelikan_datar", 2}, Truck{"badak_jungkit", 3},
                                           Truck{"elang_moncong", 4}),
                         [](const auto& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace game
