// A whole delivery in the town, driven through the truck's controller by a small autopilot:
// into the pickup zone, the offer taken with a press on "Ambil", the cargo carried across town
// on the load bed, the drop-off, and the reward in the saved preference file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driving/simple_car_controller_mobile.h"
#include "missions/cargo_anchor.h"
#include "missions/mission_manager.h"
#include "missions/mission_offer_ui.h"
#include "missions/mission_trigger.h"
#include "missions/mission_ui.h"
#include "platform/ads/local_ad_network.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/traffic/traffic_component.h"
#include "platform/ui/rect_transform.h"
#include "progress/wallet.h"
#include "scenes_test/traffic_overlap.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector3;

// Steers toward the next waypoint and holds a speed, through the controller's input
// operations, before each frame's physics steps (so the interface's own controls don't undo
// it). Stops at the last waypoint and holds the brake. Keeps its distance behind the traffic's
// cars ahead of it, as a driver would.
class Autopilot {
  public:
    struct Waypoint {
        float x, z;
        float speed;  // m/s to hold while heading here
    };

    Autopilot(engine::Engine& e, SimpleCarController_Mobile* truck,
              const engine::TrafficSimulation* traffic = nullptr)
        : state_(std::make_shared<State>()) {
        state_->truck = truck;
        state_->traffic = traffic;
        e.before_fixed_steps.push_back([s = state_] { s->Drive(); });
    }
    ~Autopilot() { state_->truck = nullptr; }

    // Replaces the whole route and starts at its first point; it may be called while the truck is
    // still rolling.
    void Follow(std::vector<Waypoint> route) {
        state_->route = std::move(route);
        state_->next = 0;
    }
    // Also true for an empty route, so before the first Follow the pilot counts as arrived and
    // holds the brake. It changes only as frames run.
    bool arrived() const { return state_->next >= state_->route.size(); }
    float speed() const { return state_->speed; }

  private:
    struct State {
        engine::Ref<SimpleCarController_Mobile> truck;
        const engine::TrafficSimulation* traffic = nullptr;
        std::vector<Waypoint> route;
        size_t next = 0;
        float speed = 0;

        void Drive() {
            SimpleCarController_Mobile* c = truck.get();
            if (!c)
                return;
            engine::Transform* t = c->transform();
            const Vector3 v = c->body()->velocity();
            speed = glm::dot(v, t->forward());
            while (next < route.size() &&
                   glm::distance(glm::vec2(t->position().x, t->position().z),
                                 glm::vec2(route[next].x, route[next].z)) < 4.0f)
                ++next;
            if (next >= route.size()) {
                c->SetThrottle(0);
                c->SetBrake(true);
                c->SteeringWheelHold(true);
                c->SetSteerAxis(0);
                return;
            }
            const Waypoint& w = route[next];
            const Vector3 to(w.x - t->position().x, 0, w.z - t->position().z);
            const Vector3 f = t->forward();
            // Positive: the waypoint lies to the right.
            const float angle = engine::math::Atan2Deg(f.z * to.x - f.x * to.z, glm::dot(f, to));
            // Slowing down to stop at the last waypoint.
            float goal = next + 1 == route.size()
                             ? std::min(w.speed, 1.5f * std::sqrt(glm::length(to)))
                             : w.speed;
            for (const engine::TrafficCar& car :
                 traffic ? traffic->cars() : std::vector<engine::TrafficCar>{}) {
                // Bumper to bumper along the truck's way, in its lane.
                const engine::TrafficPose p = traffic->Pose(car);
                const Vector3 rel = p.position - t->position();
                const float gap = glm::dot(rel, f) - 5.5f;
                if (gap > -2 && std::abs(f.z * rel.x - f.x * rel.z) < 2.5f) {
                    const float along = car.speed * glm::dot(p.forward, f);
                    goal = std::min(goal, gap < 3 ? 0.0f : std::max(along, (gap - 3) * 0.8f));
                }
            }
            c->SteeringWheelHold(true);
            c->SetSteerAxis(engine::math::Clamp(angle / 25.0f, -1.0f, 1.0f));
            c->SetThrottle(speed < goal ? engine::math::Clamp((goal - speed) * 0.5f, 0.2f, 1.0f)
                                        : 0.0f);
            c->SetBrake(speed > goal + 1.5f);
        }
    };
    std::shared_ptr<State> state_;
};

// The balance as the preference file holds it; -1 when it holds none.
int SavedCash(const std::filesystem::path& file) {
    std::ifstream in(file);
    // Parsing without exceptions: a missing or broken file gives a value that isn't an object, and
    // so ends as -1.
    const nlohmann::json prefs = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json* cash = nullptr;
    // Each key is checked before it is read, because indexing a const JSON object by an absent key
    // isn't allowed.
    if (prefs.is_object() && prefs.contains("entries") && prefs["entries"].contains("PLAYER_CASH"))
        cash = &prefs["entries"]["PLAYER_CASH"];
    // The amount sits under "int" within the entry, so {"int": 500} gives 500; a number of another
    // kind counts as no balance.
    return cash && cash->contains("int") && (*cash)["int"].is_number_integer()
               ? (*cash)["int"].get<int>()
               : -1;
}

class TownDeliveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step();
        player = engine::FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        truck = player->GetComponent<SimpleCarController_Mobile>();
        manager = MissionManager::Instance();
        ASSERT_TRUE(truck && manager);
        anchor = player->GetComponentInChildren<CargoAnchor>();
        ASSERT_NE(anchor, nullptr);
        dialog = test.world().FindFirst<MissionOfferUI>(true);
        text = test.world().FindFirst<MissionUI>(true);
        ASSERT_TRUE(dialog && text);
        traffic = engine::FindFirstObjectOfType<engine::TrafficComponent>();
        ASSERT_TRUE(traffic && traffic->simulation());
    }
    MissionTrigger* Zone(const std::string& name) {
        GameObject* go = test.world().FindByName(name);
        return go ? go->GetComponent<MissionTrigger>() : nullptr;
    }
    // Runs frames until the condition holds or the time is up; true when it held.
    template <class Fn>
    bool RunUntil(Fn&& done, float seconds) {
        for (float t = 0; t < seconds; t += kFrame) {
            if (done())
                return true;
            test.Step(1, kFrame);
            track();
        }
        return done();
    }
    void Click(GameObject* button) {
        const auto c = button->GetComponent<engine::RectTransform>()->GetWorldCorners();
        input.TouchDown(7, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
        test.Step(1, kFrame);
        input.TouchUp(7);
        test.Step(1, kFrame);
    }
    // The cargo's pose in the truck's frame, and the largest drift from the pose it was
    // mounted in.
    void track() {
        if (scene_test::CarOnTheTruck(*traffic->simulation(), *player))
            ++car_on_truck;
        GameObject* cargo = anchor->currentCargo();
        if (!cargo)
            return;
        const Vector3 local =
            player->transform()->InverseTransformPoint(cargo->transform()->position());
        if (!mounted) {
            mounted = true;
            mounted_at = local;
        }
        drift = std::max(drift, glm::distance(local, mounted_at));
    }

    static constexpr float kFrame = 1.0f / 50;
    engine::testing::TempFolder data;
    std::filesystem::path prefs_file = data.path() / "prefs.json";
    engine::TestEngine test{
        {.assets_root = {}, .project_file = "project.json", .prefs_file = prefs_file}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    GameObject* player = nullptr;
    SimpleCarController_Mobile* truck = nullptr;
    MissionManager* manager = nullptr;
    CargoAnchor* anchor = nullptr;
    MissionOfferUI* dialog = nullptr;
    MissionUI* text = nullptr;
    engine::TrafficComponent* traffic = nullptr;
    int car_on_truck = 0;  // frames with a car of the traffic in the truck
    bool mounted = false;
    Vector3 mounted_at{0, 0, 0};
    float drift = 0;
};

TEST_F(TownDeliveryTest, ADeliveryFromTheBuildersYardToTheHousingEstate) {
    engine::LogCapture log;
    MissionTrigger* pickup = Zone("Pickup Semen");
    MissionTrigger* dropoff = Zone("Dropoff Semen");
    ASSERT_TRUE(pickup && dropoff);
    MissionDefinition* mission = pickup->mission.get();
    ASSERT_EQ(dropoff->mission.get(), mission);
    const int cash_before = Wallet::GetCash();
    ASSERT_EQ(SavedCash(prefs_file), cash_before);
    EXPECT_TRUE(pickup->visualRoot->ActiveSelf());
    EXPECT_FALSE(dropoff->visualRoot->ActiveSelf());

    // Up the avenue into the builder's yard zone, stopping in it.
    Autopilot pilot(test.engine(), truck, traffic->simulation());
    const Vector3 p = pickup->transform()->position();
    pilot.Follow({{p.x + 3, p.z, 9}});
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(dialog->offered()); }, 30))
        << "no offer; last status: " << manager->lastStatus;
    EXPECT_EQ(dialog->offered(), mission);
    EXPECT_TRUE(dialog->root->ActiveSelf());
    EXPECT_EQ(dialog->titleText->text, mission->title);
    EXPECT_EQ(text->hintText->text, "Tawaran misi: " + mission->title);
    ASSERT_TRUE(RunUntil([&] { return pilot.arrived() && std::abs(pilot.speed()) < 0.2f; }, 15));
    // The advert loads in real time, not in frames: the simulated drive can outrun it on a quick
    // machine, where a player reading the offer would give it that time.
    engine::LocalAdNetwork::Current()->WaitIdle();
    test.Step();

    engine::Transform* accept = dialog->acceptButton->transform();
    ASSERT_EQ(accept->gameObject()->name(), "Ambil");
    Click(accept->gameObject());
    EXPECT_FALSE(dialog->root->ActiveSelf());
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "[Interstitial] Opened."))
        << "the stand-in's advert shows on accepting";
    ASSERT_TRUE(manager->IsOnMission()) << manager->lastStatus;
    ASSERT_TRUE(anchor->HasCargo());
    EXPECT_EQ(anchor->currentCargo()->transform()->parent(), anchor->transform());
    EXPECT_EQ(text->objectiveText->text, "Antarkan muatan ke tujuan (Dropoff).");
    EXPECT_FALSE(pickup->visualRoot->ActiveSelf());
    EXPECT_TRUE(dropoff->visualRoot->ActiveSelf());
    track();
    const double started = test.engine().time().time;

    // North to the ring road, left, and west along it to the estate; brake hard once on the
    // way to shake the load.
    const Vector3 d = dropoff->transform()->position();
    const float lane = p.x + 3;
    pilot.Follow({{lane, 60, 12}, {lane, 90, 12}});
    ASSERT_TRUE(RunUntil([&] { return pilot.arrived(); }, 40));
    pilot.Follow({{lane, 125, 7},
                  {lane - 1, 136, 5},
                  {lane - 6, 142, 5},
                  {lane - 14, d.z + 3, 8},
                  {d.x - 10, d.z + 3, 11}});
    ASSERT_TRUE(RunUntil([&] { return !manager->IsOnMission(); }, 120))
        << "not delivered; truck at " << player->transform()->position().x << ", "
        << player->transform()->position().z << "; last status: " << manager->lastStatus;
    std::printf("[ delivery ] %.0f s from the pickup to the drop-off\n",
                test.engine().time().time - started);

    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "[Interstitial] Closed. Destroy & preload lagi."));
    EXPECT_LT(drift, 0.05f) << "the cargo moved on the load bed";
    EXPECT_EQ(car_on_truck, 0) << "frames with a car in the truck";
    EXPECT_EQ(car_on_truck, 0) << "frames with a car in the truck";
    EXPECT_FALSE(anchor->HasCargo());
    EXPECT_EQ(anchor->transform()->ChildCount(), 0u) << "the cargo is gone";
    EXPECT_EQ(text->objectiveText->text, "Selesai!");
    EXPECT_EQ(manager->lastStatus, "Misi selesai: " + mission->title + ". +" +
                                       std::to_string(mission->rewardCash) + " uang");
    EXPECT_EQ(SavedCash(prefs_file), cash_before + mission->rewardCash);
    EXPECT_TRUE(pickup->visualRoot->ActiveSelf());
    EXPECT_FALSE(dropoff->visualRoot->ActiveSelf());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace game
