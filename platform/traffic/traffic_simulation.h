#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "platform/core/math.h"
#include "platform/traffic/traffic_lane.h"

namespace engine {

struct TrafficSettings {
    int maxCars = 30;
    float spawnMinRadius = 40;  // new cars appear in this ring around the centre...
    float spawnMaxRadius = 120;
    float despawnRadius = 160;  // ...and leave beyond this
    float carLength = 4.4f;
    float carWidth = 1.8f;
    // Intelligent driver model.
    float maxAcceleration = 1.5f;     // m/s²
    float comfortableBraking = 2.5f;  // m/s²
    float minimumGap = 2.0f;          // m, bumper to bumper when stopped
    float timeHeadway = 1.2f;         // s
    float lookAhead = 60;             // m of road searched for a leader
    // The player's vehicle: cars wait this far short of it (room for it to reverse out), see
    // where it will be this many seconds on, and back away from it up to this fast when it
    // comes at them (above the trucks' top reverse speed, so a car keeps ahead of one).
    float obstacleGap = 4.0f;    // m
    float obstacleSweep = 2.0f;  // s
    float backOffSpeed = 11.0f;  // m/s
    int styles = 1;              // car looks to pick from
    uint32_t seed = 1;
};

// The player's vehicle as the cars see it: a box on the ground (its centre, heading and half
// sizes) moving at `velocity`. Cars brake for it wherever it is on or entering the road they
// are about to drive.
struct TrafficObstacle {
    Vector3 position{0};
    Vector3 velocity{0};
    Vector3 forward{0, 0, 1};
    float halfWidth = 1.0f;
    float halfLength = 2.8f;
};

struct TrafficCar {
    uint32_t id = 0;
    int lane = 0;
    float s = 0;      // distance of the car's centre along its lane
    float speed = 0;  // m/s
    int next = -1;    // the lane it takes at the end; -1: none (it leaves at the end)
    int held = -1;    // junction it holds
    int style = 0;
};

struct TrafficPose {
    Vector3 position{0};
    Vector3 forward{0, 0, 1};
};

// Cars on a lane graph: car following by the intelligent driver model, one car at a time in a
// junction box, spawning in a ring around a centre and leaving far from it. No engine objects.
class TrafficSimulation {
  public:
    // Lanes with fewer than two distinct points and links to lanes that don't exist are dropped.
    TrafficSimulation(std::vector<TrafficLane> lanes, TrafficSettings settings);

    // centre/forward: the player reference (forward zero: spawn all around).
    void Step(float dt, Vector3 centre, Vector3 forward,
              const std::optional<TrafficObstacle>& player = std::nullopt);

    // In the order they were placed, so in ascending id order.
    const std::vector<TrafficCar>& cars() const { return cars_; }
    const TrafficSettings& settings() const { return settings_; }
    const std::vector<TrafficLane>& lanes() const { return lanes_; }
    TrafficPose Pose(const TrafficCar& car) const { return PointOnLane(car.lane, car.s); }
    TrafficPose PointOnLane(int lane, float s) const;
    float LaneLength(int lane) const { return lengths_[lane].back(); }
    bool usable(int lane) const { return lengths_[lane].size() >= 2; }
    // Who holds each junction: a car id, or 0.
    const std::vector<uint32_t>& JunctionHolders() const { return holders_; }
    // Removes every car (a new reference far away, a scene reset).
    void Clear();
    // Places a car (tests, the initial fill); false when the spot is not clear.
    bool TryPlace(int lane, float s, float speed, const std::optional<TrafficObstacle>& player);

  private:
    struct Leader {
        float gap = 1e9f;     // bumper to bumper, m
        float speed = 0;      // negative: coming back at the car
        float minimum = 0;    // gap kept when stopped behind it; 0: the settings' minimum gap
        bool player = false;  // the player's vehicle
    };
    Leader FindLeader(const TrafficCar& car, const std::optional<TrafficObstacle>& player) const;
    // The player's vehicle on the road the car is about to drive, as a leader; the road is
    // searched as far as the car needs to stop, and at least `reach` metres.
    Leader ObstacleAhead(const TrafficCar& car, const TrafficObstacle& player,
                         float reach = 0) const;
    // The car's pose `d` metres on along its lane and the lanes it will take; false past the
    // end of what it knows of its way.
    bool PathPose(const TrafficCar& car, float d, TrafficPose* pose) const;
    // How far the car may back up before it touches a car behind it or the player.
    float RoomBehind(size_t index, const std::optional<TrafficObstacle>& player) const;
    float Acceleration(const TrafficCar& car, float desired, const Leader& leader) const;
    float DesiredSpeed(const TrafficCar& car) const;
    int ChooseNext(int lane);
    void IndexLanes();
    void Despawn(Vector3 centre);
    void Advance(float dt, const std::optional<TrafficObstacle>& player);
    void GrantJunctions(const std::optional<TrafficObstacle>& player);
    void Spawn(Vector3 centre, Vector3 forward, const std::optional<TrafficObstacle>& player);
    bool SpotClear(Vector3 at, const std::optional<TrafficObstacle>& player) const;
    bool LaneHasRoom(int lane) const;

    std::vector<TrafficLane> lanes_;
    std::vector<std::vector<float>> lengths_;  // cumulative length at each point
    std::vector<int> spawn_lanes_;             // lanes outside junctions
    TrafficSettings settings_;
    std::vector<TrafficCar> cars_;
    std::vector<std::vector<int>> on_lane_;  // car indices per lane
    std::vector<uint32_t> holders_;
    std::mt19937 rng_;
    uint32_t next_id_ = 1;
    bool filled_ = false;
};

}  // namespace engine
