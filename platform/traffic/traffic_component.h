#pragma once

#include <memory>
#include <unordered_map>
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
// Without a player reference the ring is centred on the main camera.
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
    size_t carObjectCount() const { return objects_.size(); }

    static void Fields(TypeBuilder<TrafficComponent>& t);

  private:
    bool Centre(Vector3* centre, Vector3* forward) const;
    void SyncObjects();

    std::unique_ptr<TrafficSimulation> sim_;
    std::unordered_map<uint32_t, Ref<GameObject>> objects_;
    Vector3 last_player_{0};
    bool has_last_player_ = false;
};

}  // namespace engine
