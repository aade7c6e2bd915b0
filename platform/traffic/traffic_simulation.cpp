#include "platform/traffic/traffic_simulation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr float kStopMargin = 1.0f;  // front bumper to the junction box when waiting
constexpr float kHardGap = 0.5f;     // no step ever closes a gap below this
constexpr int kSpawnTries = 4;
constexpr float kSideMargin = 0.3f;    // m either side of a car kept clear of the player
constexpr float kPathStep = 1.5f;      // m between the poses tested along a car's way
constexpr float kArrivalSlack = 0.6f;  // s the player's way is kept clear after a car's arrival
// A car this close to the player's vehicle gives way: it backs off even from a standing one (a
// truck pressed against a car stands still, so its speed says nothing).
constexpr float kYieldGap = 1.5f;    // m
constexpr float kYieldSpeed = 1.5f;  // m/s

float FlatDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A rectangle on the ground: centre, unit heading (x, z) and half sizes.
struct Footprint {
    float x, z, fx, fz, half_length, half_width;
};

Footprint FootprintAt(Vector3 at, Vector3 forward, float half_length, float half_width) {
    float fx = forward.x, fz = forward.z;
    const float n = std::hypot(fx, fz);
    if (n > 1e-6f)
        fx /= n, fz /= n;
    else
        fx = 0, fz = 1;
    return {at.x, at.z, fx, fz, half_length, half_width};
}

// Half the rectangle's extent along the unit axis (ax, az).
float Reach(const Footprint& b, float ax, float az) {
    return std::abs(b.fx * ax + b.fz * az) * b.half_length +
           std::abs(b.fz * ax - b.fx * az) * b.half_width;
}

// Whether `a` touches `b` anywhere along b's move by (wx, wz): separating axes of the two
// rectangles and of the move.
bool Overlaps(const Footprint& a, const Footprint& b, float wx = 0, float wz = 0) {
    const float dx = b.x + wx / 2 - a.x, dz = b.z + wz / 2 - a.z;
    auto separated = [&](float ax, float az) {
        return std::abs(dx * ax + dz * az) >
               Reach(a, ax, az) + Reach(b, ax, az) + std::abs(wx * ax + wz * az) / 2;
    };
    if (separated(a.fx, a.fz) || separated(a.fz, -a.fx) || separated(b.fx, b.fz) ||
        separated(b.fz, -b.fx))
        return false;
    const float w = std::hypot(wx, wz);
    return w < 1e-4f || !separated(wz / w, -wx / w);
}

Footprint PlayerFootprint(const TrafficObstacle& o) {
    return FootprintAt(o.position, o.forward, o.halfLength, o.halfWidth);
}

}  // namespace

TrafficSimulation::TrafficSimulation(std::vector<TrafficLane> lanes, TrafficSettings settings)
    : lanes_(std::move(lanes)), settings_(settings), rng_(settings.seed) {
    settings_.styles = std::max(1, settings_.styles);
    settings_.maxCars = std::max(0, settings_.maxCars);
    lengths_.resize(lanes_.size());
    int junctions = 0;
    for (size_t i = 0; i < lanes_.size(); ++i) {
        const std::vector<Vector3>& p = lanes_[i].points;
        std::vector<float> acc;
        if (!p.empty())
            acc.push_back(0);
        for (size_t k = 1; k < p.size(); ++k)
            acc.push_back(acc.back() + glm::length(p[k] - p[k - 1]));
        // An empty list marks the lane as unusable. LaneLength and PointOnLane read the list's
        // last element, so they may be called only for lanes that pass usable().
        if (acc.size() < 2 || acc.back() < 0.01f) {
            Log::Warning("Traffic: lane " + std::to_string(i) + " has no length; left out");
            acc.clear();
        }
        lengths_[i] = std::move(acc);
        junctions = std::max(junctions, lanes_[i].junction + 1);
    }
    // This needs a second pass, since usable() on a link target reads lengths that the first pass
    // may not have reached yet. Afterwards each link leads to a usable lane, and FindLeader and
    // Advance follow links without checking them.
    for (size_t i = 0; i < lanes_.size(); ++i) {
        std::vector<int>& next = lanes_[i].next;
        const size_t before = next.size();
        std::erase_if(next, [&](int n) {
            return n < 0 || n >= static_cast<int>(lanes_.size()) || !usable(n);
        });
        if (next.size() != before)
            Log::Warning("Traffic: lane " + std::to_string(i) + " links to a missing lane");
        if (usable(static_cast<int>(i)) && lanes_[i].junction < 0)
            spawn_lanes_.push_back(static_cast<int>(i));
        // The floor of 1 m/s keeps the desired speed above zero, which Acceleration divides by.
        lanes_[i].speedLimit = std::max(1.0f, lanes_[i].speedLimit);
    }
    holders_.assign(junctions, 0);
    on_lane_.resize(lanes_.size());
}

// Finds the segment by binary search in the cumulative lengths, then interpolates. With lengths 0,
// 10, 25 and s = 12, upper_bound gives k = 2, so the point lies 2/15 along the second segment. At
// s = 25 it gives 3, and the clamp brings k back to the last segment.
TrafficPose TrafficSimulation::PointOnLane(int lane, float s) const {
    const std::vector<Vector3>& p = lanes_[lane].points;
    const std::vector<float>& acc = lengths_[lane];
    s = std::clamp(s, 0.0f, acc.back());
    size_t k = std::upper_bound(acc.begin(), acc.end(), s) - acc.begin();
    k = std::clamp<size_t>(k, 1, acc.size() - 1);
    const float seg = acc[k] - acc[k - 1];
    const float t = seg > 0 ? (s - acc[k - 1]) / seg : 0;
    TrafficPose pose;
    pose.position = p[k - 1] + (p[k] - p[k - 1]) * t;
    const Vector3 d = p[k] - p[k - 1];
    if (glm::length(d) > 1e-6f)
        pose.forward = glm::normalize(d);
    return pose;
}

void TrafficSimulation::Clear() {
    cars_.clear();
    std::fill(holders_.begin(), holders_.end(), 0);
    // The next Step then fills the whole disc again instead of adding a few cars ahead.
    filled_ = false;
}

int TrafficSimulation::ChooseNext(int lane) {
    const std::vector<int>& next = lanes_[lane].next;
    if (next.empty())
        return -1;
    return next[std::uniform_int_distribution<size_t>(0, next.size() - 1)(rng_)];
}

// The lists hold positions in cars_, which shift when a car is erased, so they must be rebuilt
// after Despawn and Advance before they are read.
void TrafficSimulation::IndexLanes() {
    for (std::vector<int>& list : on_lane_)
        list.clear();
    for (size_t i = 0; i < cars_.size(); ++i)
        on_lane_[cars_[i].lane].push_back(static_cast<int>(i));
}

TrafficSimulation::Leader TrafficSimulation::FindLeader(
    const TrafficCar& car, const std::optional<TrafficObstacle>& player) const {
    const float length = settings_.carLength;
    Leader best;
    auto consider = [&](float centre_distance, float speed) {
        const float gap = centre_distance - length;
        if (gap < best.gap)
            best = {gap, speed};
    };
    // The car's own lane, then every lane out of its end (a car ahead that turned elsewhere
    // may still have its tail on this lane), then the lanes out of the one it will take.
    for (int other : on_lane_[car.lane]) {
        const TrafficCar& o = cars_[other];
        if (o.id != car.id && o.s > car.s)
            consider(o.s - car.s, o.speed);
    }
    const float to_end = LaneLength(car.lane) - car.s;
    if (best.gap > 1e8f) {
        for (int lane : lanes_[car.lane].next)
            for (int other : on_lane_[lane])
                consider(to_end + cars_[other].s, cars_[other].speed);
    }
    if (best.gap > 1e8f && car.next >= 0 && to_end + LaneLength(car.next) < settings_.lookAhead) {
        const float offset = to_end + LaneLength(car.next);
        for (int lane : lanes_[car.next].next)
            for (int other : on_lane_[lane])
                consider(offset + cars_[other].s, cars_[other].speed);
    }
    // The junction box ahead, unless this car holds it, or the dead end: a standing leader
    // where it is nearer than a car.
    auto stop_at = [&](float gap) {
        if (gap < best.gap)
            best = {gap, 0};
    };
    if (car.next >= 0) {
        const int junction = lanes_[car.next].junction;
        if (junction >= 0 && lanes_[car.lane].junction != junction && car.held != junction)
            stop_at(to_end - length / 2 - kStopMargin);
    } else {
        stop_at(to_end - length / 2);
    }
    if (player) {
        const Leader truck = ObstacleAhead(car, *player);
        if (truck.gap < best.gap)
            best = truck;
    }
    return best;
}

bool TrafficSimulation::PathPose(const TrafficCar& car, float d, TrafficPose* pose) const {
    int lane = car.lane, next = car.next;
    float s = car.s + d;
    // The car's lane, the one it takes next (a junction's turn) and the one after that when
    // there is only one way on.
    for (int k = 0; k < 3; ++k) {
        if (s <= LaneLength(lane)) {
            *pose = PointOnLane(lane, s);
            return true;
        }
        if (next < 0)
            return false;
        s -= LaneLength(lane);
        lane = next;
        const std::vector<int>& out = lanes_[lane].next;
        next = out.size() == 1 ? out.front() : -1;
    }
    return false;
}

TrafficSimulation::Leader TrafficSimulation::ObstacleAhead(const TrafficCar& car,
                                                           const TrafficObstacle& o,
                                                           float reach) const {
    const TrafficSettings& k = settings_;
    const Leader none;
    const TrafficPose at = Pose(car);
    const Footprint truck = PlayerFootprint(o);
    const float v = std::max(0.0f, car.speed);
    const float horizon =
        std::min(k.lookAhead, std::max(reach, v * v / (2 * k.comfortableBraking) +
                                                  v * k.timeHeadway + k.obstacleGap + 10));
    const float dx = truck.x - at.position.x, dz = truck.z - at.position.z;
    const float swept = k.obstacleSweep * std::hypot(o.velocity.x, o.velocity.z);
    if (std::hypot(dx, dz) > horizon + k.carLength + truck.half_length + truck.half_width + swept)
        return none;
    // Wholly behind the car's middle: the car moves away from it.
    if (dx * at.forward.x + dz * at.forward.z + Reach(truck, at.forward.x, at.forward.z) < 0)
        return none;
    // The car's footprint `d` metres on against everywhere the vehicle goes until a moment
    // after the car gets there (at its present speed), within the sweep time.
    const float half_length = k.carLength / 2, half_width = k.carWidth / 2 + kSideMargin;
    float sweep_scale = 1, slack = kArrivalSlack;
    auto touches = [&](const TrafficPose& p, float d) {
        const float t = sweep_scale * std::min(k.obstacleSweep, d / std::max(v, 1.0f) + slack);
        return Overlaps(FootprintAt(p.position, p.forward, half_length, half_width), truck,
                        o.velocity.x * t, o.velocity.z * t);
    };
    // Already in the vehicle's way but not touching it: the car drives on out of its way
    // (stopping there would block it), braking only where the vehicle gets before the car does
    // (else it drives into the corner of one coming on).
    // Touching it with its back half (the vehicle came up behind): the car drives off ahead,
    // out of its way, rather than standing there as a wall.
    if (touches(at, 0)) {
        sweep_scale = 0;
        if (touches(at, 0))
            return dx * at.forward.x + dz * at.forward.z < 0
                       ? none
                       : Leader{0, o.velocity.x * at.forward.x + o.velocity.z * at.forward.z,
                                k.obstacleGap, true};
        sweep_scale = 1;
        slack = 0;
    }
    TrafficPose pose;
    float clear = 0, d = kPathStep;
    for (;; d += kPathStep) {
        if (d > horizon || !PathPose(car, d, &pose))
            return none;
        if (touches(pose, d))
            break;
        clear = d;
    }
    {
        // The last clear distance, to a few centimetres.
        float blocked = d;
        for (int i = 0; i < 5; ++i) {
            const float mid = (clear + blocked) / 2;
            TrafficPose p;
            (PathPose(car, mid, &p) && touches(p, mid) ? blocked : clear) = mid;
        }
    }
    return {clear, o.velocity.x * pose.forward.x + o.velocity.z * pose.forward.z, k.obstacleGap,
            true};
}

float TrafficSimulation::RoomBehind(size_t index,
                                    const std::optional<TrafficObstacle>& player) const {
    const TrafficCar& car = cars_[index];
    // The tail stops at the lane's start (it may be a junction's box); a car on a lane into
    // this one counts from there.
    float room = car.s - settings_.carLength / 2;
    for (const TrafficCar& o : cars_) {
        float behind = -1;
        if (o.lane == car.lane && o.s < car.s && o.id != car.id)
            behind = car.s - o.s;
        else if (std::find(lanes_[o.lane].next.begin(), lanes_[o.lane].next.end(), car.lane) !=
                 lanes_[o.lane].next.end())
            behind = car.s + LaneLength(o.lane) - o.s;
        if (behind >= 0)
            room = std::min(room, behind - settings_.carLength - kHardGap);
    }
    room = std::max(0.0f, room);
    if (player && room > 0) {
        const TrafficPose back = PointOnLane(car.lane, car.s - room);
        if (Overlaps(FootprintAt(back.position, back.forward, settings_.carLength / 2,
                                 settings_.carWidth / 2),
                     PlayerFootprint(*player)))
            return 0;
    }
    return room;
}

float TrafficSimulation::DesiredSpeed(const TrafficCar& car) const {
    float v = lanes_[car.lane].speedLimit;
    // Slow down in time for a slower lane ahead (a turn).
    if (car.next >= 0) {
        const float to_end = std::max(0.0f, LaneLength(car.lane) - car.s);
        const float vn = lanes_[car.next].speedLimit;
        // The highest speed from which comfortable braking still gets down to vn at the lane's
        // end. With vn = 5, 10 m left and braking at 2.5, it is sqrt(25 + 50), about 8.7 m/s.
        v = std::min(v, std::sqrt(vn * vn + 2 * settings_.comfortableBraking * to_end));
    }
    return v;
}

float TrafficSimulation::Acceleration(const TrafficCar& car, float desired,
                                      const Leader& leader) const {
    const TrafficSettings& k = settings_;
    const float v = car.speed;
    float a = k.maxAcceleration * (1 - std::pow(v / desired, 4.0f));
    if (leader.gap < 1e8f) {
        const float dv = v - leader.speed;
        const float wanted =
            (leader.minimum > 0 ? leader.minimum : k.minimumGap) +
            std::max(0.0f, v * k.timeHeadway +
                               v * dv / (2 * std::sqrt(k.maxAcceleration * k.comfortableBraking)));
        const float gap = std::max(leader.gap, 0.1f);
        a -= k.maxAcceleration * (wanted / gap) * (wanted / gap);
    }
    return a;
}

void TrafficSimulation::Despawn(Vector3 centre) {
    std::erase_if(cars_, [&](const TrafficCar& car) {
        const bool gone = FlatDistance(Pose(car).position, centre) > settings_.despawnRadius;
        if (gone && car.held >= 0)
            holders_[car.held] = 0;
        return gone;
    });
}

void TrafficSimulation::Advance(float dt, const std::optional<TrafficObstacle>& player) {
    // Accelerations from one picture of the road, then moves that never close a gap below
    // kHardGap (leaders only move forward, so the old gap is a safe bound).
    std::vector<float> moves(cars_.size());
    std::vector<size_t> backing;
    for (size_t i = 0; i < cars_.size(); ++i) {
        TrafficCar& car = cars_[i];
        const Leader leader = FindLeader(car, player);
        // Closer than it likes to something coming at it (the player's vehicle, driven or
        // reversed, or a car ahead backing away from it), or all but touching the player's:
        // it backs away, faster than the other closes in.
        const float keep = leader.minimum > 0 ? leader.minimum : settings_.minimumGap;
        const bool yield = leader.player && leader.gap < kYieldGap;
        if ((leader.speed < -0.1f && leader.gap < keep) || yield) {
            const float base = yield ? kYieldSpeed : 0.5f;
            car.speed =
                -std::min(settings_.backOffSpeed, base + 1.2f * std::max(0.0f, -leader.speed));
            moves[i] = 0;
            backing.push_back(i);
            continue;
        }
        const float a = Acceleration(car, DesiredSpeed(car), leader);
        const float v = std::max(0.0f, car.speed + a * dt);
        const float limit = std::max(0.0f, leader.gap - kHardGap);
        moves[i] = std::min(v * dt, limit);
        car.speed = dt > 0 ? std::min(v, moves[i] / dt) : 0;
    }
    std::vector<uint32_t> finished;
    for (size_t i = 0; i < cars_.size(); ++i) {
        TrafficCar& car = cars_[i];
        car.s += moves[i];
        if (car.speed < 0)
            continue;
        while (car.s > LaneLength(car.lane)) {
            if (car.next < 0) {
                finished.push_back(car.id);
                break;
            }
            car.s -= LaneLength(car.lane);
            car.lane = car.next;
            car.next = ChooseNext(car.lane);
        }
        // A junction is free once the car's tail is out of the box.
        if (car.held >= 0 && lanes_[car.lane].junction != car.held &&
            car.s - settings_.carLength / 2 > 0) {
            bool came_through = true;
            for (int lane : lanes_[car.lane].next)
                if (lanes_[lane].junction == car.held)
                    came_through = false;  // still before the box
            if (came_through) {
                holders_[car.held] = 0;
                car.held = -1;
            }
        }
    }
    // Backing up after the others moved, into the room they left.
    for (size_t i : backing) {
        TrafficCar& car = cars_[i];
        // Its speed stays the one it wants, so the car behind backs up too.
        car.s -= std::min(-car.speed * dt, RoomBehind(i, player));
    }
    if (!finished.empty()) {
        std::erase_if(cars_, [&](const TrafficCar& car) {
            const bool gone = std::find(finished.begin(), finished.end(), car.id) != finished.end();
            if (gone && car.held >= 0)
                holders_[car.held] = 0;
            return gone;
        });
    }
}

bool TrafficSimulation::LaneHasRoom(int lane) const {
    for (int other : on_lane_[lane])
        if (cars_[other].s < 1.5f * settings_.carLength + settings_.minimumGap)
            return false;
    return true;
}

void TrafficSimulation::GrantJunctions(const std::optional<TrafficObstacle>& player) {
    // Each free junction goes to the waiting car nearest its box whose way out has room.
    std::vector<int> best(holders_.size(), -1);
    std::vector<float> best_distance(holders_.size(), 1e9f);
    for (size_t i = 0; i < cars_.size(); ++i) {
        const TrafficCar& car = cars_[i];
        if (car.held >= 0 || car.next < 0)
            continue;
        const int junction = lanes_[car.next].junction;
        if (junction < 0 || holders_[junction] != 0 || lanes_[car.lane].junction == junction)
            continue;
        const float distance = LaneLength(car.lane) - car.s - settings_.carLength / 2;
        const float reach = car.speed * car.speed / (2 * settings_.comfortableBraking) + 8;
        if (distance > reach || distance >= best_distance[junction])
            continue;
        const std::vector<int>& out = lanes_[car.next].next;
        if (!out.empty() && !LaneHasRoom(out.front()))
            continue;
        // Nor while the player's vehicle is in its way through the box and out of it: it
        // would wait inside, holding the junction from everyone else.
        const float through = distance + LaneLength(car.next) + settings_.carLength;
        if (player && ObstacleAhead(car, *player, through).gap < through)
            continue;
        best[junction] = static_cast<int>(i);
        best_distance[junction] = distance;
    }
    for (size_t j = 0; j < best.size(); ++j) {
        if (best[j] < 0)
            continue;
        TrafficCar& car = cars_[best[j]];
        car.held = static_cast<int>(j);
        holders_[j] = car.id;
    }
}

bool TrafficSimulation::SpotClear(Vector3 at, const std::optional<TrafficObstacle>& player) const {
    const float clear = 2 * settings_.carLength + settings_.minimumGap;
    for (const TrafficCar& car : cars_)
        if (FlatDistance(Pose(car).position, at) < clear)
            return false;
    return !player ||
           FlatDistance(player->position, at) > player->halfLength + player->halfWidth + clear;
}

bool TrafficSimulation::TryPlace(int lane, float s, float speed,
                                 const std::optional<TrafficObstacle>& player) {
    if (lane < 0 || lane >= static_cast<int>(lanes_.size()) || !usable(lane) ||
        lanes_[lane].junction >= 0 || static_cast<int>(cars_.size()) >= settings_.maxCars)
        return false;
    const float half = settings_.carLength / 2;
    // By default s runs from 2.2 m to 3.2 m short of the end, so a lane under 5.4 m takes no car.
    if (s < half || s > LaneLength(lane) - half - kStopMargin ||
        !SpotClear(PointOnLane(lane, s).position, player))
        return false;
    TrafficCar car;
    car.id = next_id_++;
    car.lane = lane;
    car.s = s;
    car.speed = std::clamp(speed, 0.0f, lanes_[lane].speedLimit);
    car.next = ChooseNext(lane);
    car.style = std::uniform_int_distribution<int>(0, settings_.styles - 1)(rng_);
    cars_.push_back(car);
    on_lane_[lane].push_back(static_cast<int>(cars_.size()) - 1);
    return true;
}

void TrafficSimulation::Spawn(Vector3 centre, Vector3 forward,
                              const std::optional<TrafficObstacle>& player) {
    if (spawn_lanes_.empty())
        return;
    // The first step fills the whole ring's disc; later ones only the ring ahead.
    const bool first = !filled_;
    filled_ = true;
    // With 30 cars the first call makes up to 600 tries from 17.6 m outwards, later ones 4 tries
    // from spawnMinRadius. A try that misses the ring or falls behind the centre is lost, so a
    // step may add no car.
    const int tries = first ? settings_.maxCars * 20 : kSpawnTries;
    const float inner = first ? settings_.carLength * 4 : settings_.spawnMinRadius;
    const bool ahead = !first && glm::length(Vector3(forward.x, 0, forward.z)) > 1e-3f;
    std::uniform_int_distribution<size_t> pick(0, spawn_lanes_.size() - 1);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int t = 0; t < tries && static_cast<int>(cars_.size()) < settings_.maxCars; ++t) {
        const int lane = spawn_lanes_[pick(rng_)];
        const float s = unit(rng_) * LaneLength(lane);
        const Vector3 at = PointOnLane(lane, s).position;
        const float d = FlatDistance(at, centre);
        if (d < inner || d > settings_.spawnMaxRadius)
            continue;
        if (ahead && (at.x - centre.x) * forward.x + (at.z - centre.z) * forward.z < 0)
            continue;
        TryPlace(lane, s, lanes_[lane].speedLimit * 0.8f, player);
    }
}

void TrafficSimulation::Step(float dt, Vector3 centre, Vector3 forward,
                             const std::optional<TrafficObstacle>& player) {
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    Despawn(centre);
    IndexLanes();
    GrantJunctions(player);
    Advance(dt, player);
    IndexLanes();
    Spawn(centre, forward, player);
}

}  // namespace engine
