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

// A straight lane with only the placed cars on it, and the truck standing at `truck_at`.
struct StraightRoad {
    StraightRoad(float length, Vector3 truck_at) : sim(StraightLane(length), PlacedOnly()) {
        truck.position = truck_at;
    }
    static TrafficSettings PlacedOnly() {
        TrafficSettings settings;
        settings.spawnMaxRadius = 0;
        return settings;
    }
    TrafficSimulation sim;
    TrafficObstacle truck;
};

// Oriented rectangles on the ground (pose, length, width): separating axis test.
struct Rect {
    TrafficPose pose;
    float length, width;
};
bool Overlap(const Rect& a, const Rect& b) {
    const Rect* rects[2] = {&a, &b};
    auto axes = [](const TrafficPose& p) {
        const Vector3 f = glm::normalize(Vector3(p.forward.x, 0, p.forward.z));
        return std::pair<Vector3, Vector3>{f, Vector3(f.z, 0, -f.x)};
    };
    const Vector3 d = b.pose.position - a.pose.position;
    for (const Rect* p : rects) {
        const auto [f, r] = axes(p->pose);
        for (Vector3 axis : {f, r}) {
            float reach = 0;
            for (const Rect* q : rects) {
                const auto [qf, qr] = axes(q->pose);
                reach += std::abs(glm::dot(qf, axis)) * q->length / 2 +
                         std::abs(glm::dot(qr, axis)) * q->width / 2;
            }
            if (std::abs(glm::dot(d, axis)) > reach)
                return false;
        }
    }
    return true;
}
bool Overlap(const TrafficPose& a, const TrafficPose& b, float length, float width) {
    return Overlap(Rect{a, length, width}, Rect{b, length, width});
}
Rect TruckRect(const TrafficObstacle& t) {
    return {{t.position, t.forward}, 2 * t.halfLength, 2 * t.halfWidth};
}
// Whether any car's body overlaps the truck's.
bool AnyCarOnTheTruck(const TrafficSimulation& sim, const TrafficObstacle& truck) {
    const TrafficSettings& k = sim.settings();
    for (const TrafficCar& car : sim.cars())
        if (Overlap(Rect{sim.Pose(car), k.carLength, k.carWidth}, TruckRect(truck)))
            return true;
    return false;
}

// Drives the truck at `velocity` for `seconds`, held where it would run into a car; the time
// it was held. A car on the truck after any step fails the test.
float DriveTruck(TrafficSimulation& sim, TrafficObstacle& truck, Vector3 velocity, float seconds) {
    float blocked = 0;
    for (int step = 0; step < seconds / kDt; ++step) {
        TrafficObstacle moved = truck;
        moved.velocity = velocity;
        moved.position += moved.velocity * kDt;
        if (AnyCarOnTheTruck(sim, moved)) {
            blocked += kDt;
            truck.velocity = {};
        } else {
            truck = moved;
        }
        sim.Step(kDt, truck.position, {0, 0, 1}, truck);
        if (AnyCarOnTheTruck(sim, truck)) {
            ADD_FAILURE() << "a car on the truck at step " << step;
            break;
        }
    }
    return blocked;
}

// A crossroads of two two-way roads, the junction a 14 m box around the origin; only the
// straight ways across are lanes. Lanes 0-2 run east along z = -1.75 (approach, box, exit).
std::vector<TrafficLane> Crossroads() {
    std::vector<TrafficLane> lanes;
    auto road = [&](Vector3 from, Vector3 dir) {
        const int first = static_cast<int>(lanes.size());
        const Vector3 a = from, b = from + dir * 143.0f, c = b + dir * 14.0f, d = c + dir * 143.0f;
        lanes.push_back({{a, b}, {first + 1}, -1, 11});
        lanes.push_back({{b, c}, {first + 2}, 0, 11});
        lanes.push_back({{c, d}, {}, -1, 11});
    };
    road({-150, 0, -1.75f}, {1, 0, 0});
    road({150, 0, 1.75f}, {-1, 0, 0});
    road({1.75f, 0, -150}, {0, 0, 1});
    road({-1.75f, 0, 150}, {0, 0, -1});
    return lanes;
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
        const Vector3 centre(90 * std::cos(angle), 0, 90 * std::sin(angle));
        const Vector3 forward(-std::sin(angle), 0, std::cos(angle));
        sim.Step(kDt, centre, forward);
        const auto& cars = sim.cars();
        ASSERT_LE(cars.size(), static_cast<size_t>(settings.maxCars));
        most = std::max(most, cars.size());
        std::vector<int> in_junction(sim.JunctionHolders().size(), 0);
        for (size_t i = 0; i < cars.size(); ++i) {
            const TrafficCar& a = cars[i];
            ASSERT_GE(a.s, 0);
            ASSERT_LE(a.s, sim.LaneLength(a.lane) + 1e-3f);
            driven += a.speed * kDt;
            const int junction = sim.lanes()[a.lane].junction;
            if (junction >= 0) {
                ASSERT_EQ(sim.JunctionHolders()[junction], a.id) << "step " << step;
                ASSERT_EQ(++in_junction[junction], 1);
            }
            for (size_t j = i + 1; j < cars.size(); ++j) {
                const TrafficCar& b = cars[j];
                if (a.lane == b.lane) {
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

TEST(TrafficSimulation, BrakesForThePlayerInItsWayOnly) {
    for (const PlayerCase& c :
         {PlayerCase{"in the lane", 0, true}, PlayerCase{"a wheel in the lane", 1.8f, true},
          PlayerCase{"in the next lane", 3.2f, false}, PlayerCase{"beside the road", 8, false}}) {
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
            EXPECT_LT(front, 120 - truck.halfLength);
            EXPECT_GT(front, 120 - truck.halfLength - settings.obstacleGap - 1);
        } else {
            EXPECT_GT(front, 200);
        }
    }
}

struct CrossingCase {
    float truck_speed;  // m/s, north across the junction
    float car_early;    // s the car would reach the truck's way before the truck
};

// The truck drives straight north over the crossroads while a car comes from the west on a
// course that meets it: the car gives way whenever that keeps it off the truck, and crosses
// once the truck is by.
TEST(TrafficSimulation, ACrossingCarGivesWayToTheTruck) {
    for (float speed : {5.0f, 10.0f})
        for (float early : {-1.5f, -0.5f, 0.0f, 0.5f, 1.5f}) {
            const CrossingCase c{speed, early};
            SCOPED_TRACE(testing::Message()
                         << c.truck_speed << " m/s, car " << c.car_early << " s early");
            TrafficSettings settings;
            settings.spawnMaxRadius = 0;
            TrafficSimulation sim(Crossroads(), settings);
            TrafficObstacle truck;
            truck.position = {1.75f, 0, -40};
            truck.velocity = {0, 0, c.truck_speed};
            // Where it meets the truck's way (x = 1.75 - 1 - 2.2) after the truck's time there.
            const float meet = (40 - 1.75f - truck.halfLength) / c.truck_speed - c.car_early;
            const float s = 150 + 1.75f - 3.2f - 11 * meet;
            ASSERT_TRUE(sim.TryPlace(0, s, 11, truck)) << s;
            bool touched = false;
            for (int step = 0; step < 30 / kDt; ++step) {
                truck.position += truck.velocity * kDt;
                sim.Step(kDt, {0, 0, 0}, {0, 0, 1}, truck);
                touched = touched || AnyCarOnTheTruck(sim, truck);
            }
            EXPECT_FALSE(touched);
            ASSERT_EQ(sim.cars().size(), 1u);
            EXPECT_EQ(sim.cars().front().lane, 2) << "the car crossed after the truck";
        }
}

// The truck stands just past the junction on the way out east: a car for the east waits
// outside the box instead of holding the junction inside it, and a car going north crosses.
TEST(TrafficSimulation, ACarBlockedByTheTruckBeyondAJunctionLeavesTheJunctionFree) {
    TrafficSettings settings;
    settings.spawnMaxRadius = 0;
    TrafficSimulation sim(Crossroads(), settings);
    TrafficObstacle truck;
    truck.position = {7.5f + truck.halfLength, 0, -1.75f};
    truck.forward = {1, 0, 0};
    ASSERT_TRUE(sim.TryPlace(0, 110, 11, truck));  // east
    ASSERT_TRUE(sim.TryPlace(6, 100, 11, truck));  // north
    for (int step = 0; step < 30 / kDt; ++step) {
        sim.Step(kDt, {0, 0, 0}, {0, 0, 1}, truck);
        ASSERT_FALSE(AnyCarOnTheTruck(sim, truck));
    }
    ASSERT_EQ(sim.cars().size(), 2u);
    const TrafficCar& east = sim.cars()[0];
    EXPECT_EQ(east.lane, 0);
    EXPECT_EQ(east.held, -1);
    EXPECT_LT(east.speed, 0.05f);
    EXPECT_EQ(sim.cars()[1].lane, 8) << "the car north went through";
}

// The truck pulls from the next lane into a car's lane, beside it or just ahead of it: the
// car holds back and never drives into it.
TEST(TrafficSimulation, ACarLetsTheTruckIntoItsLane) {
    for (float ahead : {0.0f, 3.0f, 6.0f, 10.0f}) {
        SCOPED_TRACE(testing::Message() << "truck " << ahead << " m ahead");
        TrafficSettings settings;
        settings.spawnMaxRadius = 0;
        TrafficSimulation sim(StraightLane(400), settings);
        ASSERT_TRUE(sim.TryPlace(0, 60, 10, std::nullopt));
        TrafficObstacle truck;
        truck.position = {3.5f, 0, 60 + ahead};
        for (int step = 0; step < 12 / kDt; ++step) {
            // Across at 1.5 m/s while it keeps its speed.
            truck.velocity = {truck.position.x > 0 ? -1.5f : 0.0f, 0, 10};
            truck.position += truck.velocity * kDt;
            truck.position.x = std::max(truck.position.x, 0.0f);
            sim.Step(kDt, {0, 0, 100}, {0, 0, 1}, truck);
            ASSERT_FALSE(AnyCarOnTheTruck(sim, truck)) << "step " << step;
        }
        // Behind the truck in its lane, and following it.
        const TrafficCar& car = sim.cars().front();
        EXPECT_LT(car.s, truck.position.z);
        EXPECT_GT(car.speed, 5);
    }
}

// Cars queue behind the stopped truck; then the truck reverses: they back up ahead of it, so
// it is never held up.
TEST(TrafficSimulation, CarsQueuedBehindTheTruckBackAwayWhenItReverses) {
    StraightRoad road(300, {0, 0, 150});
    TrafficSimulation& sim = road.sim;
    TrafficObstacle& truck = road.truck;
    for (float s : {90.0f, 70.0f, 50.0f, 30.0f})
        ASSERT_TRUE(sim.TryPlace(0, s, 11, truck));
    for (int step = 0; step < 40 / kDt; ++step)
        sim.Step(kDt, {0, 0, 150}, {0, 0, 1}, truck);
    ASSERT_EQ(sim.cars().size(), 4u);
    for (const TrafficCar& car : sim.cars())
        EXPECT_LT(car.speed, 0.05f);
    const float start = truck.position.z;
    const float blocked = DriveTruck(sim, truck, {0, 0, -2.5f}, 5);
    EXPECT_EQ(blocked, 0);
    EXPECT_NEAR(start - truck.position.z, 12.5f, 0.1f);
}

struct ComingCase {
    float heading;  // the truck's forward along the lane: -1 nose to nose with the cars
    float speed;    // m/s, towards the cars
    int cars;       // queued 20 m apart behind the first

    friend void PrintTo(const ComingCase& c, std::ostream* out) {
        *out << (c.heading < 0 ? "nose first" : "reversing") << " at " << c.speed << " m/s, "
             << c.cars << " cars";
    }
};

class TrafficComingTest : public ::testing::TestWithParam<ComingCase> {};

// Cars stopped short of the truck while it comes at them, driven nose first or reversed at
// its top speed: they back away ahead of it, so it neither touches one nor is held up.
TEST_P(TrafficComingTest, CarsBackAwayAheadOfTheTruckComingAtThem) {
    const ComingCase c = GetParam();
    StraightRoad road(400, {0, 0, 250});
    TrafficSimulation& sim = road.sim;
    TrafficObstacle& truck = road.truck;
    const TrafficSettings& settings = sim.settings();
    truck.forward = {0, 0, c.heading};
    for (int i = 0; i < c.cars; ++i)
        ASSERT_TRUE(sim.TryPlace(0, 230.0f - 20 * i, 11, truck));
    for (int step = 0; step < 30 / kDt; ++step)
        sim.Step(kDt, truck.position, {0, 0, 1}, truck);
    const float blocked = DriveTruck(sim, truck, {0, 0, -c.speed}, 5);
    EXPECT_EQ(blocked, 0);
    ASSERT_EQ(sim.cars().size(), static_cast<size_t>(c.cars));
    for (size_t i = 1; i < sim.cars().size(); ++i)
        EXPECT_GT(sim.cars()[i - 1].s - sim.cars()[i].s, settings.carLength) << "car " << i;
}

INSTANTIATE_TEST_SUITE_P(Ways, TrafficComingTest,
                         ::testing::Values(ComingCase{-1, 3, 1}, ComingCase{-1, 5, 1},
                                           ComingCase{-1, 5, 3}, ComingCase{1, 8, 1},
                                           ComingCase{1, 8, 4}));

// A truck pressed against a car stands still: the car gives way all the same, and the car
// behind it keeps clear.
TEST(TrafficSimulation, ACarAllButTouchingAStandingTruckBacksOff) {
    StraightRoad road(300, {0, 0, 150});
    TrafficSimulation& sim = road.sim;
    TrafficObstacle& truck = road.truck;
    const TrafficSettings& settings = sim.settings();
    const float front = 150 - truck.halfLength - settings.carLength / 2;
    ASSERT_TRUE(sim.TryPlace(0, front - 0.2f, 0, std::nullopt));
    ASSERT_TRUE(sim.TryPlace(0, front - 11.2f, 0, std::nullopt));
    for (int step = 0; step < 3 / kDt; ++step) {
        sim.Step(kDt, truck.position, {0, 0, 1}, truck);
        ASSERT_GE(sim.cars()[0].s - sim.cars()[1].s, settings.carLength + 0.45f) << step;
    }
    EXPECT_LT(sim.cars()[0].s, front - 1.4f) << "gave way";
    EXPECT_FALSE(AnyCarOnTheTruck(sim, truck));
}

// The truck came across a car's back half, square to it: the car drives off ahead instead of
// standing there as a wall.
TEST(TrafficSimulation, ACarTheTruckRunsIntoFromBehindDrivesOff) {
    StraightRoad road(300, {0.5f, 0, 100});
    TrafficSimulation& sim = road.sim;
    TrafficObstacle& truck = road.truck;
    truck.forward = {1, 0, 0};
    const float s = 100.8f;  // its middle just ahead of the truck's
    ASSERT_TRUE(sim.TryPlace(0, s, 0, std::nullopt));
    ASSERT_TRUE(AnyCarOnTheTruck(sim, truck));
    for (int step = 0; step < 3 / kDt; ++step)
        sim.Step(kDt, truck.position, {0, 0, 1}, truck);
    EXPECT_FALSE(AnyCarOnTheTruck(sim, truck));
    EXPECT_GT(sim.cars()[0].s, s + 3);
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
