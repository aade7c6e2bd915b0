#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/traffic/lane_graph.h"
#include "platform/traffic/traffic_component.h"
#include "scenes_test/traffic_overlap.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

class TownTrafficTest : public ::testing::Test {
  protected:
    // Both checks are fatal, so a missing scene or component ends the test before its body can use
    // a null traffic.
    void SetUp() override {
        ASSERT_TRUE(test.LoadScene("Town"));
        traffic = engine::FindFirstObjectOfType<engine::TrafficComponent>();
        ASSERT_NE(traffic, nullptr);
    }
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::TrafficComponent* traffic = nullptr;
};

TEST_F(TownTrafficTest, FollowsTheSpawnedTruck) {
    test.Step();
    engine::GameObject* player = engine::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(traffic->player.get(), player->transform());
}

TEST_F(TownTrafficTest, EveryLaneLiesOnTheAsphalt) {
    test.Step();
    // The ray cast takes a bit mask, so the layer's number becomes one set bit and other layers
    // can't answer for the ground.
    const int road = 1 << test.project().NameToLayer("Road");
    int misses = 0;
    // Each segment is sampled at both ends and the middle, on two sides: six rays. A lane with
    // fewer than two points has no segment and adds none.
    for (const engine::TrafficLane& lane : traffic->laneGraph->lanes)
        for (size_t k = 0; k + 1 < lane.points.size(); ++k)
            for (float t : {0.0f, 0.5f, 1.0f}) {
                const engine::Vector3 p = glm::mix(lane.points[k], lane.points[k + 1], t);
                // A car's width either side of the lane's line.
                const engine::Vector3 d = glm::normalize(lane.points[k + 1] - lane.points[k]);
                for (float side : {-0.9f, 0.9f}) {
                    // (d.z, 0, -d.x) is the lane's direction turned a quarter in the ground plane:
                    // (0, 0, 1) gives (1, 0, 0). Starting 0.6 up with a reach of 1, the ray finds
                    // ground from 0.6 above the lane to 0.4 below it.
                    const engine::Vector3 from =
                        p + engine::Vector3(d.z, 0, -d.x) * side + engine::Vector3(0, 0.6f, 0);
                    engine::RaycastHit hit;
                    if (!engine::Physics::Raycast(from, {0, -1, 0}, hit, 1, road) ||
                        hit.collider->gameObject()->name() != "Asphalt")
                        ++misses;
                }
            }
    EXPECT_EQ(misses, 0);
}

TEST_F(TownTrafficTest, CarsDriveAroundTheTruckAsSolidBodiesWithinTheBudget) {
    test.StepSeconds(5);
    const engine::TrafficSimulation* sim = traffic->simulation();
    ASSERT_NE(sim, nullptr);
    EXPECT_GE(sim->cars().size(), 20u);
    EXPECT_LE(sim->cars().size(), static_cast<size_t>(traffic->maxCars));
    EXPECT_EQ(traffic->CarObjectCount(), sim->cars().size());
    const int layer = test.project().NameToLayer("Traffic");
    ASSERT_GE(layer, 0);
    const int vehicle = test.project().NameToLayer("Vehicle");
    EXPECT_TRUE(test.project().LayersCollide(layer, vehicle));
    size_t cars = 0;
    for (engine::Transform* child : traffic->transform()->children()) {
        engine::GameObject* car = child->gameObject();
        EXPECT_EQ(car->layer(), layer);
        engine::Rigidbody* body = car->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_NE(car->GetComponent<engine::Collider>(), nullptr);
        // One object, drawn by one mesh with a sub-mesh per material, as wide and long as the
        // body the truck bumps into.
        EXPECT_EQ(child->ChildCount(), 0u);
        auto* filter = car->GetComponent<engine::MeshFilter>();
        auto* renderer = car->GetComponent<engine::Renderer>();
        ASSERT_TRUE(filter && filter->sharedMesh && renderer);
        EXPECT_EQ(static_cast<size_t>(filter->sharedMesh->SubMeshCount()),
                  renderer->SharedMaterials().size());
        auto* box = car->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        const engine::Vector3 drawn = filter->sharedMesh->bounds().size();
        EXPECT_NEAR(drawn.x, box->size.x, 0.05f);
        EXPECT_NEAR(drawn.z, box->size.z, 0.05f);
        ++cars;
    }
    EXPECT_EQ(cars, sim->cars().size());
}

// The truck on its own among the test's cars: every car of the town's traffic taken off the
// road, the budget held to the test's cars, the truck driven by its controller straight ahead
// at a set speed (negative: in reverse).
class TownTrafficTruckTest : public TownTrafficTest {
  protected:
    void SetUp() override {
        engine::Log::SetTerminalOutput(false);
        TownTrafficTest::SetUp();
    }
    void Begin(int cars) {
        traffic->maxCars = cars;
        test.Step();
        player = engine::FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        truck = player->GetComponent<SimpleCarController_Mobile>();
        ASSERT_NE(truck, nullptr);
        sim = traffic->simulation();
        ASSERT_NE(sim, nullptr);
        ASSERT_EQ(sim->settings().maxCars, cars);
        sim->Clear();
        test.engine().before_fixed_steps.push_back([this, alive = alive_] {
            if (*alive)
                Drive();
        });
    }
    void TearDown() override { *alive_ = false; }

    void Drive() {
        engine::Transform* t = player->transform();
        const float speed = glm::dot(truck->body()->velocity(), t->forward());
        if ((wanted < 0) != truck->reverseGear()) {
            truck->SetReverse(true);
            truck->SetReverse(false);
        }
        truck->SteeringWheelHold(true);
        float steer = 0;
        if (line_x) {
            // Towards the line 12 m ahead; positive: to the right.
            const engine::Vector3 to(*line_x - t->position().x, 0, 12);
            const engine::Vector3 f = t->forward();
            steer = engine::math::Clamp(
                engine::math::Atan2Deg(f.z * to.x - f.x * to.z, glm::dot(f, to)) / 25, -1.0f, 1.0f);
        }
        truck->SetSteerAxis(steer);
        const float off = std::abs(wanted) - std::abs(speed);
        truck->SetThrottle(wanted != 0 && off > 0 ? engine::math::Clamp(off * 0.5f, 0.2f, 1.0f)
                                                  : 0.0f);
        truck->SetBrake(wanted == 0 || off < -1.0f);
    }

    // A car on `lane`, `s` metres along, going on to `next`.
    void PlaceCar(int lane, float s, int next) {
        for (int tries = 0; tries < 50; ++tries) {
            if (!sim->cars().empty() && sim->cars().back().next == next)
                return;
            if (!sim->cars().empty())
                sim->Clear();  // only the test's one car; drawn again for another way on
            ASSERT_TRUE(sim->TryPlace(lane, s, 11, std::nullopt)) << lane << " at " << s;
        }
        FAIL() << "lane " << lane << " never goes on to " << next;
    }

    bool CarOnTheTruck() const { return scene_test::CarOnTheTruck(*sim, *player); }

    float Heading() const {
        const engine::Vector3 f = player->transform()->forward();
        return engine::math::Atan2Deg(f.x, f.z);
    }

    // The straight way east or west (`dir`) over the avenue the truck drives up, at the first
    // junction north of it: the lane through the box and the lane into it.
    std::pair<int, int> Crossing(float dir) const {
        const float x = player->transform()->position().x;
        const float z = player->transform()->position().z;
        const auto& lanes = sim->lanes();
        int best = -1;
        for (size_t i = 0; i < lanes.size(); ++i) {
            const auto& p = lanes[i].points;
            if (lanes[i].junction < 0 || p.size() != 2 || (p[1].x - p[0].x) * dir < 1 ||
                std::abs(p[1].z - p[0].z) > 0.1f || (p[0].x - x) * (p[1].x - x) > 0 || p[0].z < z ||
                (best >= 0 && p[0].z > lanes[best].points[0].z))
                continue;
            best = static_cast<int>(i);
        }
        for (size_t i = 0; best >= 0 && i < lanes.size(); ++i)
            if (lanes[i].junction < 0 &&
                std::count(lanes[i].next.begin(), lanes[i].next.end(), best))
                return {static_cast<int>(i), best};
        return {-1, -1};
    }

    // Frames until `done` holds or the time is up; false when it never held. `each` runs
    // after every frame.
    template <class Done, class Each>
    bool RunUntil(Done&& done, float seconds, Each&& each) {
        for (float t = 0; t < seconds; t += kFrame) {
            if (done())
                return true;
            test.Step(1, kFrame);
            each();
        }
        return done();
    }
    // The truck put down `z` on the avenue at its speed, heading north.
    void PutTruck(float z, float speed, std::optional<float> x = std::nullopt) {
        engine::Transform* t = player->transform();
        t->SetPositionAndRotation({x.value_or(t->position().x), t->position().y, z},
                                  engine::math::LookRotation({0, 0, 1}));
        truck->body()->SetVelocity({0, 0, speed});
        wanted = speed;
    }

    static constexpr float kFrame = 1.0f / 50;

    engine::GameObject* player = nullptr;
    SimpleCarController_Mobile* truck = nullptr;
    engine::TrafficSimulation* sim = nullptr;
    float wanted = 0;             // m/s
    std::optional<float> line_x;  // steered to drive north along this x; straight on without

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct JunctionCase {
    float truck_speed;  // m/s
    float car_dir;      // +1: the car comes from the west

    friend void PrintTo(const JunctionCase& c, std::ostream* out) {
        *out << c.truck_speed << " m/s, car from the " << (c.car_dir > 0 ? "west" : "east");
    }
};

class TownTrafficJunctionTest : public TownTrafficTruckTest,
                                public ::testing::WithParamInterface<JunctionCase> {};

// Up the avenue from the spawn into the first junction while a car crosses it on a course
// that meets the truck: the car gives way and the truck keeps its line, then the car goes on.
TEST_P(TownTrafficJunctionTest, ACrossingCarGivesWayAndNeverShovesTheTruck) {
    const JunctionCase c = GetParam();
    Begin(1);
    const auto [approach, through] = Crossing(c.car_dir);
    ASSERT_GE(approach, 0);
    const auto& lanes = sim->lanes();
    const float x = player->transform()->position().x;
    const float crossing_z = lanes[through].points[0].z;
    // The truck's centre when its front meets the car's side, and the car's when its front
    // meets the truck's side; the car placed to get there with the truck.
    const float meet_z = crossing_z - 0.9f - 2.8f - 0.1f;
    const float to_meet = std::abs(x - lanes[through].points[0].x) - 1.0f - 2.2f;
    PutTruck(-134, c.truck_speed);
    const float lead = 3;  // s
    ASSERT_TRUE(
        RunUntil([&] { return meet_z - player->transform()->position().z <= lead * c.truck_speed; },
                 20, [] {}));
    ASSERT_NO_FATAL_FAILURE(
        PlaceCar(approach, sim->LaneLength(approach) + to_meet - 11 * lead, through));
    const float x0 = player->transform()->position().x, heading = Heading();
    float drift = 0, turn = 0;
    bool touched = false;
    RunUntil([&] { return player->transform()->position().z > crossing_z + 30; }, 20,
             [&] {
                 drift = std::max(drift, std::abs(player->transform()->position().x - x0));
                 turn = std::max(turn, std::abs(Heading() - heading));
                 touched = touched || CarOnTheTruck();
             });
    std::printf("[ junction ] %.0f m/s: drift %.3f m, turn %.2f deg\n", c.truck_speed, drift, turn);
    EXPECT_GT(player->transform()->position().z, crossing_z + 30) << "the truck was held up";
    EXPECT_LT(drift, 0.5f);
    EXPECT_LT(turn, 5.0f);
    EXPECT_FALSE(touched);
    ASSERT_EQ(sim->cars().size(), 1u);
    EXPECT_NE(sim->cars().front().lane, approach) << "the car went on once the truck was by";
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndSides, TownTrafficJunctionTest,
                         ::testing::Values(JunctionCase{5, 1}, JunctionCase{10, 1},
                                           JunctionCase{5, -1}, JunctionCase{10, -1}));

struct CornerCase {
    float car_dir;      // +1: the car comes from the west
    float truck_speed;  // m/s, creeping in; 0: standing

    friend void PrintTo(const CornerCase& c, std::ostream* out) {
        *out << "car from the " << (c.car_dir > 0 ? "west" : "east") << ", truck at "
             << c.truck_speed << " m/s";
    }
};

class TownTrafficCornerTest : public TownTrafficTruckTest,
                              public ::testing::WithParamInterface<CornerCase> {};

// The truck stands, or creeps, with its cab's front corner into a crossing lane, then drives
// on: a car coming along that lane stops short of the corner and never touches the truck.
TEST_P(TownTrafficCornerTest, ACarFromASideLaneNeverDrivesIntoTheCabsCorner) {
    const CornerCase c = GetParam();
    Begin(1);
    const auto [approach, through] = Crossing(c.car_dir);
    ASSERT_GE(approach, 0);
    const float crossing_z = sim->lanes()[through].points[0].z;
    // The cab's front 1 m into the car's lane line, 2 s on.
    PutTruck(crossing_z - 2.8f + 1.0f - 2 * c.truck_speed, c.truck_speed);
    test.Step(1, kFrame);
    sim->Clear();
    ASSERT_NO_FATAL_FAILURE(PlaceCar(approach, sim->LaneLength(approach) - 30, through));
    bool touched = false;
    auto watch = [&] { touched = touched || CarOnTheTruck(); };
    RunUntil([] { return false; }, 6, watch);
    EXPECT_FALSE(touched) << "while the truck came in";
    wanted = 3;
    const bool through_box =
        RunUntil([&] { return player->transform()->position().z > crossing_z + 12; }, 12, watch);
    EXPECT_TRUE(through_box) << "the truck was held up";
    EXPECT_FALSE(touched);
}

INSTANTIATE_TEST_SUITE_P(SidesAndSpeeds, TownTrafficCornerTest,
                         ::testing::Values(CornerCase{1, 0}, CornerCase{-1, 0}, CornerCase{1, 2},
                                           CornerCase{-1, 2}, CornerCase{1, 4}, CornerCase{-1, 4}));

// The truck overtakes in the oncoming lane and pulls back into its own beside a car driving
// there, or just ahead of it: the car holds back and the truck gets in without a touch.
TEST_F(TownTrafficTruckTest, TheTruckPullsInBesideAMovingCarWithoutBeingPushed) {
    Begin(1);
    const float x = player->transform()->position().x;
    for (float ahead : {0.0f, 4.0f}) {
        SCOPED_TRACE(testing::Message() << "truck " << ahead << " m ahead");
        line_x.reset();
        PutTruck(-124, 8, x - 6);
        test.Step(1, kFrame);
        sim->Clear();
        // The car in the truck's own lane.
        int lane = -1;
        for (size_t i = 0; i < sim->lanes().size(); ++i) {
            const auto& p = sim->lanes()[i].points;
            if (sim->lanes()[i].junction < 0 && std::abs(p.front().x - x) < 0.5f &&
                p.front().z < -124 && p.back().z > -124)
                lane = static_cast<int>(i);
        }
        ASSERT_GE(lane, 0);
        const float truck_s = -124 - sim->lanes()[lane].points.front().z;
        ASSERT_TRUE(sim->TryPlace(lane, truck_s - ahead, 8, std::nullopt));
        line_x = x;
        bool touched = false;
        RunUntil([] { return false; }, 4, [&] { touched = touched || CarOnTheTruck(); });
        EXPECT_FALSE(touched);
        EXPECT_NEAR(player->transform()->position().x, x, 0.5f) << "in its lane";
        ASSERT_EQ(sim->cars().size(), 1u);
        EXPECT_LT(sim->Pose(sim->cars().front()).position.z, player->transform()->position().z)
            << "the car behind it";
    }
}

// The truck drives up the oncoming lane at a car coming down it, nose to nose: the car stops
// short, then backs away ahead of the truck, so the truck is never held up nor touched.
class TownTrafficNoseTest : public TownTrafficTruckTest,
                            public ::testing::WithParamInterface<float> {};

TEST_P(TownTrafficNoseTest, ACarBacksAwayFromTheTruckDrivenAtItNoseToNose) {
    const float speed = GetParam();
    Begin(1);
    const float x = player->transform()->position().x;
    // The southbound lane nearest the truck's, over the stretch it drives.
    int lane = -1;
    for (size_t i = 0; i < sim->lanes().size(); ++i) {
        const auto& p = sim->lanes()[i].points;
        if (sim->lanes()[i].junction < 0 && p.size() == 2 && std::abs(p[0].x - p[1].x) < 0.1f &&
            std::abs(p[0].x - x) < 8 && std::abs(p[0].x - x) > 1 && p[0].z > -95 && p[1].z < -125 &&
            (lane < 0 || std::abs(p[0].x - x) < std::abs(sim->lanes()[lane].points[0].x - x)))
            lane = static_cast<int>(i);
    }
    ASSERT_GE(lane, 0);
    const float lane_x = sim->lanes()[lane].points[0].x;
    line_x = lane_x;
    PutTruck(-130, 0, lane_x);
    test.Step(1, kFrame);
    sim->Clear();
    ASSERT_TRUE(sim->TryPlace(lane, sim->lanes()[lane].points[0].z - (-112), 8, std::nullopt));
    bool touched = false;
    auto watch = [&] { touched = touched || CarOnTheTruck(); };
    RunUntil([] { return false; }, 4, watch);
    ASSERT_EQ(sim->cars().size(), 1u);
    EXPECT_LT(sim->cars().front().speed, 0.05f) << "stopped short of the truck";
    // Driven at it from where it stands, already at speed.
    truck->body()->SetVelocity(player->transform()->forward() * speed);
    wanted = speed;
    float stuck = 0, longest = 0;
    const float start = player->transform()->position().z;
    RunUntil(
        [] { return false; }, 5,
        [&] {
            watch();
            const float v = glm::dot(truck->body()->velocity(), player->transform()->forward());
            stuck = v < 1 && player->transform()->position().z > start + 2 ? stuck + kFrame : 0;
            longest = std::max(longest, stuck);
        });
    const float driven = player->transform()->position().z - start;
    std::printf("[ nose to nose ] %.0f m/s: the truck drove %.1f m in 5 s, held up %.2f s\n", speed,
                driven, longest);
    EXPECT_FALSE(touched);
    EXPECT_LT(longest, 1.0f);
    EXPECT_GT(driven, speed * 4);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TownTrafficNoseTest, ::testing::Values(3.0f, 5.0f));

struct ReverseCase {
    int cars;        // queued behind the truck, 10 m apart
    float speed;     // m/s, reversing
    float seconds;   // reversed this long
    float at_least;  // m backed in that time

    friend void PrintTo(const ReverseCase& c, std::ostream* out) {
        *out << c.cars << " cars, " << c.speed << " m/s";
    }
};

class TownTrafficReverseTest : public TownTrafficTruckTest,
                               public ::testing::WithParamInterface<ReverseCase> {};

// Cars queue close behind the truck stopped on the avenue; it reverses into them, at an easy
// speed or flat out, and they back away, so it gets out without a touch.
TEST_P(TownTrafficReverseTest, TheTruckReversesFreeOfCarsQueuedBehindIt) {
    const ReverseCase c = GetParam();
    Begin(c.cars);
    PutTruck(-93.5f, 0);
    // The northbound lane the truck stands on.
    const engine::Vector3 at = player->transform()->position();
    int lane = -1;
    for (size_t i = 0; i < sim->lanes().size(); ++i) {
        const auto& p = sim->lanes()[i].points;
        if (sim->lanes()[i].junction < 0 && std::abs(p.front().x - at.x) < 0.5f &&
            std::abs(p.back().x - at.x) < 0.5f && p.front().z < at.z && p.back().z > at.z)
            lane = static_cast<int>(i);
    }
    ASSERT_GE(lane, 0);
    const float truck_s = at.z - sim->lanes()[lane].points.front().z;
    for (int k = 0; k < c.cars; ++k)
        ASSERT_TRUE(sim->TryPlace(lane, truck_s - 10 - 11 * k, 8, std::nullopt)) << k;
    ASSERT_EQ(sim->cars().size(), static_cast<size_t>(c.cars));
    bool touched = false;
    auto watch = [&] { touched = touched || CarOnTheTruck(); };
    RunUntil([] { return false; }, 15, watch);
    for (const engine::TrafficCar& car : sim->cars())
        ASSERT_LT(car.speed, 0.05f) << "queued";
    // The first car close behind, as near as it comes.
    const float start = player->transform()->position().z;
    auto gap = [&] {
        return player->transform()->position().z - 2.8f -
               (sim->Pose(sim->cars()[0]).position.z + 2.2f);
    };
    const float behind = gap();
    wanted = -c.speed;
    float fastest = 0, closest = behind;
    RunUntil([] { return false; }, c.seconds,
             [&] {
                 watch();
                 closest = std::min(closest, gap());
                 fastest = std::max(
                     fastest, -glm::dot(truck->body()->velocity(), player->transform()->forward()));
             });
    const float backed = start - player->transform()->position().z;
    std::printf(
        "[ reverse ] %.1f m behind the truck (%.1f m at the closest), it backed %.1f m in "
        "%.0f s, at most %.1f m/s\n",
        behind, closest, backed, c.seconds, fastest);
    EXPECT_FALSE(touched);
    EXPECT_GT(backed, c.at_least);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TownTrafficReverseTest,
                         ::testing::Values(ReverseCase{3, 3, 5, 8}, ReverseCase{1, 8, 7, 25}));

}  // namespace
}  // namespace game
