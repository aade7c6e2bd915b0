/*
 * Moves cars along directed lanes, keeps them apart, lets one car at a time into a junction box,
 * and adds and removes cars around a moving centre. Step runs the parts in a fixed order: Despawn,
 * IndexLanes, GrantJunctions, Advance, IndexLanes, Spawn. They share cars_, the per-lane lists in
 * on_lane_ and the junction table holders_, where 0 means free. Inside Advance, a car's speed
 * comes from FindLeader, DesiredSpeed and Acceleration. Whatever erases a car must also release
 * the junction it holds, or that box stays shut.
 */
#include "platform/traffic/traffic_simulation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr float kStopMargin = 1.0f;  // front bumper to the junction box when waiting
constexpr float kHardGap = 0.5f;     // no step ever closes a gap below this
constexpr int kSpawnTries = 4;

float FlatDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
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
    // Distances run between car centres, so taking off one length, half for each car, leaves the
    // gap between bumpers: 13 m becomes 8.6 m at the default 4.4 m.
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
    // A gap still near its 1e9 start means no leader was found. The next lanes matter only then,
    // since cars there are no nearer than one ahead on this lane.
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
    // The junction box ahead, unless this car holds it.
    if (car.next >= 0) {
        const int junction = lanes_[car.next].junction;
        // Without the grant the box acts as a barrier: with 10 m of lane left, the gap is at most
        // 10 - 2.2 - 1 = 6.8 m.
        if (junction >= 0 && lanes_[car.lane].junction != junction && car.held != junction)
            best.gap = std::min(best.gap, to_end - length / 2 - kStopMargin), best.speed = 0;
    } else {
        best.gap = std::min(best.gap, to_end - length / 2), best.speed = 0;
    }
    if (player) {
        const TrafficPose pose = Pose(car);
        const Vector3 rel = player->position - pose.position;
        const float ahead = rel.x * pose.forward.x + rel.z * pose.forward.z;
        const float side = std::abs(rel.x * pose.forward.z - rel.z * pose.forward.x);
        // The corridor's half width is half the car plus the player's radius, 0.9 + 3.5 = 4.4 m by
        // default. A player level with or behind the car's centre is ignored.
        if (ahead > 0 && side < settings_.carWidth / 2 + player->radius) {
            const float gap = ahead - length / 2 - player->radius;
            if (gap < best.gap) {
                const float v =
                    player->velocity.x * pose.forward.x + player->velocity.z * pose.forward.z;
                best = {gap, std::max(0.0f, v)};
            }
        }
    }
    return best;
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
    // This term fades to zero as v nears the desired speed; the one below brakes by the square of
    // wanted over real gap. At rest with a 2 m gap, wanted is also 2, so 1.5 - 1.5 = 0 and the car
    // stays put, which is how queues settle at minimumGap.
    float a = k.maxAcceleration * (1 - std::pow(v / desired, 4.0f));
    if (leader.gap < 1e8f) {
        const float dv = v - leader.speed;
        const float wanted =
            k.minimumGap +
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
    for (size_t i = 0; i < cars_.size(); ++i) {
        TrafficCar& car = cars_[i];
        const Leader leader = FindLeader(car, player);
        const float a = Acceleration(car, DesiredSpeed(car), leader);
        const float v = std::max(0.0f, car.speed + a * dt);
        const float limit = std::max(0.0f, leader.gap - kHardGap);
        moves[i] = std::min(v * dt, limit);
        // Speed is cut back to the distance really moved. With a 0.6 m gap and v = 11, a 0.02 s
        // step allows 0.1 m instead of 0.22, so the speed becomes 5 m/s.
        car.speed = dt > 0 ? std::min(v, moves[i] / dt) : 0;
    }
    std::vector<uint32_t> finished;
    for (size_t i = 0; i < cars_.size(); ++i) {
        TrafficCar& car = cars_[i];
        car.s += moves[i];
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
            // The grant comes while the car is still on its approach lane, which is outside the
            // box as well. A link from the current lane into the held junction tells the approach
            // from the exit.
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

void TrafficSimulation::GrantJunctions() {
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
        // The grant should come before the car has to brake for the box: at 11 m/s within 121 / 5
        // + 8 = 32.2 m. The extra 8 m also serves a standing car, which waits about 3 m from the
        // box and would otherwise have no reach at all.
        const float reach = car.speed * car.speed / (2 * settings_.comfortableBraking) + 8;
        if (distance > reach || distance >= best_distance[junction])
            continue;
        const std::vector<int>& out = lanes_[car.next].next;
        if (!out.empty() && !LaneHasRoom(out.front()))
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
    return !player || FlatDistance(player->position, at) > player->radius + clear;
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
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    Despawn(centre);
    IndexLanes();
    GrantJunctions();
    Advance(dt, player);
    IndexLanes();
    Spawn(centre, forward, player);
}

}  // namespace engine
