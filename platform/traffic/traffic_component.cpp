#include "platform/traffic/traffic_component.h"

#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/physics/box_collider.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/traffic/lane_graph.h"

namespace engine {
namespace {

constexpr float kTeleportSpeed = 60;  // m/s; faster than any truck drives

}  // namespace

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
    // Empty references go first, so the style count below matches the templates that can really be
    // instantiated.
    std::erase_if(carTemplates, [](const Ref<Template>& t) { return !t; });
    TrafficSettings settings;
    settings.maxCars = maxCars;
    settings.spawnMinRadius = spawnMinRadius;
    // Keeps the radii in ascending order: a minimum of 50 with a maximum of 30 and a despawn
    // radius of 20 gives 50 for all three.
    settings.spawnMaxRadius = std::max(spawnMinRadius, spawnMaxRadius);
    settings.despawnRadius = std::max(settings.spawnMaxRadius, despawnRadius);
    // At least one style is passed even with no templates; the cars are then simulated without
    // objects.
    settings.styles = static_cast<int>(std::max<size_t>(1, carTemplates.size()));
    sim_ = std::make_unique<TrafficSimulation>(laneGraph->lanes, settings);
}

// On false the outputs are left unset, so the caller must not use them.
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
    const float dt = Time::FixedDeltaTime();
    std::optional<TrafficObstacle> obstacle;
    if (const Transform* p = player.get())
        obstacle = PlayerObstacle(*p, dt);
    else
        has_last_player_ = false;
    sim_->Step(dt, centre, forward, obstacle);
    SyncObjects();
}

TrafficObstacle TrafficComponent::PlayerObstacle(const Transform& p, float dt) {
    if (boxed_player_ != &p) {
        boxed_player_ = &p;
        has_last_player_ = false;
        const Vector3 r(playerRadius, 0, playerRadius);
        player_box_min_ = -r;
        player_box_max_ = r;
        bool any = false;
        for (const BoxCollider* box : p.gameObject()->GetComponentsInChildren<BoxCollider>()) {
            if (box->isTrigger)
                continue;
            for (int corner = 0; corner < 8; ++corner) {
                const Vector3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
                const Vector3 local = p.InverseTransformPoint(
                    box->transform()->TransformPoint(box->center + sign * box->size * 0.5f));
                player_box_min_ = any ? glm::min(player_box_min_, local) : local;
                player_box_max_ = any ? glm::max(player_box_max_, local) : local;
                any = true;
            }
        }
    }
    TrafficObstacle o;
    const Vector3 middle = (player_box_min_ + player_box_max_) * 0.5f;
    o.position = p.TransformPoint(Vector3(middle.x, 0, middle.z));
    o.forward = p.forward();
    o.halfWidth = (player_box_max_.x - player_box_min_.x) / 2;
    o.halfLength = (player_box_max_.z - player_box_min_.z) / 2;
    if (has_last_player_ && dt > 0)
        o.velocity = (p.position() - last_player_) / dt;
    if (glm::length(o.velocity) > kTeleportSpeed)
        o.velocity = Vector3(0);  // put somewhere else, not driven
    last_player_ = p.position();
    has_last_player_ = true;
    return o;
}

bool TrafficComponent::MakeObject(const TrafficCar& car, const TrafficPose& pose, CarObject* out) {
    if (carTemplates.empty())
        return false;
    const Ref<Template>& tpl = carTemplates[car.style % carTemplates.size()];
    GameObject* made =
        Instantiate(tpl, pose.position, math::LookRotation(pose.forward), transform());
    if (!made)
        return false;
    *out = {car.id, Ref<GameObject>(made), pose};
    return true;
}

void TrafficComponent::Place(CarObject& car, const TrafficPose& pose) {
    // A car waiting in a queue or at a junction costs nothing.
    if (pose.position == car.pose.position && pose.forward == car.pose.forward)
        return;
    car.pose = pose;
    // Set, not moved: a kinematic body moved by MovePosition carries the velocity of the move
    // into its contacts and would shove the player with unlimited force. Set in place it only
    // stands where it is, and the simulation keeps it from driving into the player.
    car.object->transform()->SetPositionAndRotation(pose.position,
                                                    math::LookRotation(pose.forward));
}

void TrafficComponent::SyncObjects() {
    // Both lists are in id order: one walk matches them, destroying the objects of cars that
    // left and making those of new cars.
    next_objects_.clear();
    // With objects 3, 5, 8 and cars 5, 8, 9, the walk destroys 3, places 5 and 8, and makes 9.
    auto old = objects_.begin();
    for (const TrafficCar& car : sim_->cars()) {
        while (old != objects_.end() && old->id < car.id) {
            if (old->object)
                Destroy(old->object.get());
            ++old;
        }
        const TrafficPose pose = sim_->Pose(car);
        if (old != objects_.end() && old->id == car.id && old->object) {
            next_objects_.push_back(std::move(*old));
            ++old;
            Place(next_objects_.back(), pose);
            continue;
        }
        if (old != objects_.end() && old->id == car.id)
            ++old;  // destroyed from outside: made again
        CarObject made;
        if (MakeObject(car, pose, &made))
            next_objects_.push_back(std::move(made));
    }
    // What remains has ids above the last simulated car, so those cars are gone.
    for (; old != objects_.end(); ++old)
        if (old->object)
            Destroy(old->object.get());
    objects_.swap(next_objects_);
}

// The simulation is emptied but kept, because Start does not run again when the component is
// re-enabled. Forgetting the last player position keeps movement made while disabled from counting
// as one step's velocity.
void TrafficComponent::OnDisable() {
    for (CarObject& car : objects_)
        if (car.object)
            Destroy(car.object.get());
    objects_.clear();
    if (sim_)
        sim_->Clear();
    has_last_player_ = false;
}

}  // namespace engine
