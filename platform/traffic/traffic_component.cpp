#include "platform/traffic/traffic_component.h"

#include <unordered_set>

#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/traffic/lane_graph.h"

namespace engine {

void TrafficComponent::Fields(TypeBuilder<TrafficComponent>& t) {
    t.Field("laneGraph", &TrafficComponent::laneGraph);
    t.Field("carTemplates", &TrafficComponent::carTemplates);
    t.Field("player", &TrafficComponent::player);
    t.Field("maxCars", &TrafficComponent::maxCars);
    t.Field("spawnMinRadius", &TrafficComponent::spawnMinRadius);
    t.Field("spawnMaxRadius", &TrafficComponent::spawnMaxRadius);
    t.Field("despawnRadius", &TrafficComponent::despawnRadius);
    t.Field("playerRadius", &TrafficComponent::playerRadius);
}
ENGINE_REGISTER_COMPONENT(TrafficComponent);

void TrafficComponent::Start() {
    if (!laneGraph) {
        Log::Error(Label() + ": no lane graph, no traffic");
        return;
    }
    std::erase_if(carTemplates, [](const Ref<Template>& t) { return !t; });
    TrafficSettings settings;
    settings.maxCars = maxCars;
    settings.spawnMinRadius = spawnMinRadius;
    settings.spawnMaxRadius = std::max(spawnMinRadius, spawnMaxRadius);
    settings.despawnRadius = std::max(settings.spawnMaxRadius, despawnRadius);
    settings.styles = static_cast<int>(std::max<size_t>(1, carTemplates.size()));
    sim_ = std::make_unique<TrafficSimulation>(laneGraph->lanes, settings);
}

bool TrafficComponent::Centre(Vector3* centre, Vector3* forward) const {
    const Transform* from = player.get();
    if (!from) {
        const Camera* camera = Camera::main();
        from = camera ? camera->transform() : nullptr;
    }
    if (!from)
        return false;
    *centre = from->position();
    *forward = from->forward();
    return true;
}

void TrafficComponent::FixedUpdate() {
    if (!sim_)
        return;
    Vector3 centre, forward;
    if (!Centre(&centre, &forward))
        return;
    const float dt = Time::fixedDeltaTime();
    std::optional<TrafficObstacle> obstacle;
    if (const Transform* p = player.get()) {
        TrafficObstacle o;
        o.position = p->position();
        o.radius = playerRadius;
        if (has_last_player_ && dt > 0)
            o.velocity = (o.position - last_player_) / dt;
        last_player_ = o.position;
        has_last_player_ = true;
        obstacle = o;
    } else {
        has_last_player_ = false;
    }
    sim_->Step(dt, centre, forward, obstacle);
    SyncObjects();
}

void TrafficComponent::SyncObjects() {
    std::unordered_set<uint32_t> alive;
    alive.reserve(sim_->cars().size());
    for (const TrafficCar& car : sim_->cars()) {
        alive.insert(car.id);
        const TrafficPose pose = sim_->Pose(car);
        const Quaternion rotation = math::LookRotation(pose.forward);
        auto it = objects_.find(car.id);
        if (it == objects_.end() || !it->second) {
            if (carTemplates.empty())
                continue;
            const Ref<Template>& tpl = carTemplates[car.style % carTemplates.size()];
            GameObject* made = Instantiate(tpl, pose.position, rotation, transform());
            if (!made)
                continue;
            objects_[car.id] = Ref<GameObject>(made);
            continue;
        }
        GameObject* object = it->second.get();
        if (Rigidbody* body = object->GetComponent<Rigidbody>()) {
            body->MovePosition(pose.position);
            body->MoveRotation(rotation);
        } else {
            object->transform()->SetPositionAndRotation(pose.position, rotation);
        }
    }
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (alive.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second)
            Destroy(it->second.get());
        it = objects_.erase(it);
    }
}

void TrafficComponent::OnDisable() {
    for (auto& [id, object] : objects_)
        if (object)
            Destroy(object.get());
    objects_.clear();
    if (sim_)
        sim_->Clear();
    has_last_player_ = false;
}

}  // namespace engine
