#pragma once

#include <memory>
#include <vector>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/traffic/traffic_simulation.h"

namespace engine {

class GameObject;
class LaneGraph;
class Template;
class Transform;

// Road traffic around the player: runs a TrafficSimulation on the lane graph each fixed step
// and keeps one kinematic car object (a copy of one of the car templates) per simulated car.
// Without a player reference the ring is centred on the main camera. The cars see the player
// as the box of its solid box colliders (a square of `playerRadius` without any), and are
// placed without a velocity of their own, so a touch never shoves the player: it bumps into
// them as into a wall.
class TrafficComponent : public Component {
  public:
    Ref<LaneGraph> laneGraph;
    std::vector<Ref<Template>> carTemplates;
    Ref<Transform> player;
    int maxCars = 30;
    float spawnMinRadius = 40;
    float spawnMaxRadius = 120;
    float despawnRadius = 160;
    float playerRadius = 3.5f;

    // The simulation is made here, so fields set by code after the load still count.
    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

    // The simulation, once the lane graph is loaded (tests, benchmarks).
    const TrafficSimulation* simulation() const { return sim_.get(); }
    TrafficSimulation* simulation() { return sim_.get(); }
    size_t CarObjectCount() const { return objects_.size(); }

    static void Fields(TypeBuilder<TrafficComponent>& t);

  private:
    // One car's object and the pose it was last given.
    struct CarObject {
        uint32_t id = 0;
        Ref<GameObject> object;
        TrafficPose pose;
    };

    bool Centre(Vector3* centre, Vector3* forward) const;
    TrafficObstacle PlayerObstacle(const Transform& p, float dt);
    void SyncObjects();
    bool MakeObject(const TrafficCar& car, const TrafficPose& pose, CarObject* out);
    static void Place(CarObject& car, const TrafficPose& pose);

    std::unique_ptr<TrafficSimulation> sim_;
    std::vector<CarObject> objects_;  // in id order, as the simulation's cars
    std::vector<CarObject> next_objects_;
    Vector3 last_player_{0};
    bool has_last_player_ = false;
    // The player's box in its own frame, made once per player.
    const Transform* boxed_player_ = nullptr;
    Vector3 player_box_min_{0}, player_box_max_{0};
};

}  // namespace engine
