/*
 * Runs the simulation with a fixed time step on the town's loaded lanes and on small hand-made
 * ones, and checks spacing, junction holding, braking, the car budget and the handling of broken
 * lanes. The town runs check their rules after each step, so a brief breach fails too; the
 * straight-lane runs judge the state once the cars have had time to settle.
 */
#include "platform/traffic/traffic_simulation.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/traffic/lane_graph.h"

namespace engine {
namespace {

constexpr float kDt = 0.02f;

std::vector<TrafficLane> TownLanes() {
    TestEngine engine;
    Ref<LaneGraph> graph = engine.assets().Load<LaneGraph>("scenes/TownLanes.json");
    // ASSERT macros need a void function, so a failed load is reported here and yields an empty
    // list. The lanes are returned by copy, as the engine ends with this function.
    EXPECT_TRUE(graph);
    return graph ? graph->lanes : std::vector<TrafficLane>{};
}

// One straight dead-end lane north along x = 0.
std::vector<TrafficLane> StraightLane(float length) {
    TrafficLane lane;
    lane.points = {{0, 0, 0}, {0, 0, length}};
    return {lane};
}

// Oriented car rectangles on the ground: separating axis test.
bool Overlap(const TrafficPose& a, const TrafficPose& b, float length, float width) {
    const TrafficPose* cars[2] = {&a, &b};
    auto axes = [](const TrafficPose& p) {
        const Vector3 f = glm::normalize(Vector3(p.forward.x, 0, p.forward.z));
        return std::pair<Vector3, Vector3>{f, Vector3(f.z, 0, -f.x)};
    };
    const Vector3 d = b.position - a.position;
    for (const TrafficPose* p : cars) {
        const auto [f, r] = axes(*p);
        for (Vector3 axis : {f, r}) {
            float reach = 0;
            for (const TrafficPose* q : cars) {
                const auto [qf, qr] = axes(*q);
                reach += std::abs(glm::dot(qf, axis)) * length / 2 +
                         std::abs(glm::dot(qr, axis)) * width / 2;
            }
            // One axis on which the centres lie farther apart than both half extents together
            // proves the cars are apart. Two parallel cars 2 m apart sideways have a reach of 0.9
            // + 0.9 = 1.8, so they do not overlap; an exact touch counts as overlap.
            if (std::abs(glm::dot(d, axis)) > reach)
                return false;
        }
    }
    return true;
}

TEST(TrafficSimulation, TownTrafficKeepsLanesGapsAndJunctionsOverMinutes) {
    TrafficSettings settings;
    settings.maxCars = 30;
    TrafficSimulation sim(TownLanes(), settings);
    ASSERT_FALSE(sim.lanes().empty());
    double driven = 0;
    size_t most = 0;
    const int steps = static_cast<int>(180 / kDt);
    for (int step = 0; step < steps; ++step) {
        // The reference drives a wide loop around the town centre.
        const float angle = step * kDt * 0.05f;
        // 0.05 rad/s on a 90 m radius moves the centre at 4.5 m/s, with forward as the tangent.
        // The 9000 steps add up to 9 rad, about 1.4 loops.
        const Vector3 centre(90 * std::cos(angle), 0, 90 * std::sin(angle));
        const Vector3 forward(-std::sin(angle), 0, std::cos(angle));
        sim.Step(kDt, centre, forward);
        const auto& cars = sim.cars();
        ASSERT_LE(cars.size(), static_cast<size_t>(settings.maxCars));
        most = std::max(most, cars.size());
        std::vector<int> in_junction(sim.junctionHolders().size(), 0);
        for (size_t i = 0; i < cars.size(); ++i) {
            const TrafficCar& a = cars[i];
            ASSERT_GE(a.s, 0);
            ASSERT_LE(a.s, sim.LaneLength(a.lane) + 1e-3f);
            driven += a.speed * kDt;
            const int junction = sim.lanes()[a.lane].junction;
            if (junction >= 0) {
                ASSERT_EQ(sim.junctionHolders()[junction], a.id) << "step " << step;
                ASSERT_EQ(++in_junction[junction], 1);
            }
            for (size_t j = i + 1; j < cars.size(); ++j) {
                const TrafficCar& b = cars[j];
                if (a.lane == b.lane) {
                    // The limit lies just under the 0.5 m hard gap that Advance keeps.
                    ASSERT_GE(std::abs(a.s - b.s) - settings.carLength, 0.4f) << "step " << step;
                }
                ASSERT_FALSE(
                    Overlap(sim.Pose(a), sim.Pose(b), settings.carLength, settings.carWidth))
                    << "cars " << a.id << " and " << b.id << " at step " << step;
            }
        }
    }
    EXPECT_GE(most, 20u);
    // No gridlock: the cars kept moving at town speeds on average.
    EXPECT_GT(driven / (180.0 * most), 3.0);
}

TEST(TrafficSimulation, QueueStopsAtTheMinimumGap) {
    TrafficSettings settings;
    // Spawn wants a spot at least 17.6 m from the centre on its first call, and this allows 0 m at
    // most, so no try succeeds.
    settings.spawnMaxRadius = 0;  // only the placed cars
    TrafficSimulation sim(StraightLane(200), settings);
    for (float s : {150.0f, 120.0f, 90.0f, 60.0f, 30.0f})
        ASSERT_TRUE(sim.TryPlace(0, s, 11, std::nullopt));
    // A centre at 100 m keeps both ends of the 200 m lane inside the 160 m despawn radius, so no
    // car is lost during the 60 s.
    for (int step = 0; step < 60 / kDt; ++step)
        sim.Step(kDt, {0, 0, 100}, {0, 0, 1});
    ASSERT_EQ(sim.cars().size(), 5u);
    std::vector<float> s;
    for (const TrafficCar& car : sim.cars()) {
        EXPECT_LT(car.speed, 0.05f);
        s.push_back(car.s);
    }
    std::sort(s.begin(), s.end());
    // The dead end holds the first car a minimum gap short of it.
    EXPECT_NEAR(s.back(), 200 - settings.carLength / 2 - settings.minimumGap, 0.6f);
    for (size_t k = 1; k < s.size(); ++k) {
        const float gap = s[k] - s[k - 1] - settings.carLength;
        EXPECT_GE(gap, 0.5f);
        EXPECT_LE(gap, settings.minimumGap + 0.5f);
    }
}

struct PlayerCase {
    const char* name;
    float side;  // metres off the lane's centre line
    bool must_stop;
};

TEST(TrafficSimulation, BrakesForThePlayerInItsCorridorOnly) {
    // The corridor reaches 0.9 + 3.5 = 4.4 m to each side, so offsets of 0 and 2.5 m stop the car
    // and 8 m does not.
    for (const PlayerCase& c :
         {PlayerCase{"in the lane", 0, true}, PlayerCase{"half in the lane", 2.5f, true},
          PlayerCase{"beside the road", 8, false}}) {
        SCOPED_TRACE(c.name);
        TrafficSettings settings;
        settings.spawnMaxRadius = 0;
        TrafficSimulation sim(StraightLane(300), settings);
        TrafficObstacle truck;
        truck.position = {c.side, 0, 120};
        ASSERT_TRUE(sim.TryPlace(0, 20, 11, truck));
        for (int step = 0; step < 40 / kDt; ++step)
            sim.Step(kDt, {0, 0, 150}, {0, 0, 1}, truck);
        ASSERT_EQ(sim.cars().size(), 1u);
        const TrafficCar& car = sim.cars().front();
        const float front = car.s + settings.carLength / 2;
        if (c.must_stop) {
            EXPECT_LT(car.speed, 0.05f);
            // At rest the front stands minimumGap short of the disc, at 120 - 3.5 - 2 = 114.5 m,
            // between the bounds of 113.5 and 116.5.
            EXPECT_LT(front, 120 - truck.radius);
            EXPECT_GT(front, 120 - truck.radius - settings.minimumGap - 1);
        } else {
            EXPECT_GT(front, 200);
        }
    }
}

TEST(TrafficSimulation, BudgetHoldsAndFarCarsLeaveAsTheReferenceMoves) {
    TrafficSettings settings;
    settings.maxCars = 12;
    TrafficSimulation sim(TownLanes(), settings);
    const Vector3 corners[] = {{-140, 0, -140}, {140, 0, -140}, {140, 0, 140}, {-140, 0, 140}};
    for (int leg = 0; leg < 8; ++leg) {
        const Vector3 from = corners[leg % 4], to = corners[(leg + 1) % 4];
        const Vector3 forward = glm::normalize(to - from);
        for (int step = 0; step < 25 / kDt; ++step) {
            const Vector3 centre = from + (to - from) * (step * kDt / 25);
            sim.Step(kDt, centre, forward);
            ASSERT_LE(sim.cars().size(), 12u);
            for (const TrafficCar& car : sim.cars()) {
                const Vector3 p = sim.Pose(car).position;
                // Step removes far cars before it moves the rest, so a car can end just beyond the
                // radius; at 11 m/s one step adds 0.22 m, well within the extra metre.
                ASSERT_LE(std::hypot(p.x - centre.x, p.z - centre.z), settings.despawnRadius + 1);
            }
        }
        EXPECT_GE(sim.cars().size(), 6u) << "leg " << leg;
    }
}

TEST(TrafficSimulation, BrokenLanesAreLeftOutWithAWarning) {
    // The capture must exist before the simulation is built, as the constructor writes the
    // warnings.
    LogCapture log;
    std::vector<TrafficLane> lanes = StraightLane(100);
    // With three lanes the valid indices are 0 to 2, so both links are dropped and lane 0 becomes
    // a dead end.
    lanes[0].next = {5, -1};
    TrafficLane point;
    point.points = {{1, 0, 1}};
    lanes.push_back(point);
    lanes.push_back(TrafficLane{});
    TrafficSettings settings;
    TrafficSimulation sim(lanes, settings);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "links to a missing lane"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "has no length"));
    EXPECT_TRUE(sim.lanes()[0].next.empty());
    EXPECT_FALSE(sim.TryPlace(1, 0, 0, std::nullopt));
    for (int step = 0; step < 100; ++step)
        sim.Step(kDt, {0, 0, 50}, {0, 0, 1});
    EXPECT_LE(sim.cars().size(), 30u);
    for (const TrafficCar& car : sim.cars())
        EXPECT_EQ(car.lane, 0);

    // With no lanes, Spawn returns before it builds a lane picker over an empty range.
    TrafficSimulation empty({}, settings);
    empty.Step(kDt, {}, {});
    EXPECT_TRUE(empty.cars().empty());
}

}  // namespace
}  // namespace engine
