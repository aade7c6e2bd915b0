#pragma once

// Whether a car of the road traffic stands in the player's truck, for scene tests.

#include <cmath>

#include "platform/core/math.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/traffic/traffic_simulation.h"

namespace game::scene_test {

// A car's body and one of the truck's solid boxes overlap as rectangles on the ground: no axis
// of either separates them by more than `slack` (bodies resting on each other touch).
inline bool CarOnTheTruck(const engine::TrafficSimulation& sim, const engine::GameObject& truck,
                          float slack = 0.05f) {
    const float car_length = sim.settings().carLength, car_width = sim.settings().carWidth;
    for (const engine::BoxCollider* box : truck.GetComponentsInChildren<engine::BoxCollider>()) {
        if (box->isTrigger)
            continue;
        const engine::Transform* t = box->transform();
        const engine::Vector3 centre = t->TransformPoint(box->center);
        const glm::vec2 tf = glm::normalize(glm::vec2(t->forward().x, t->forward().z));
        for (const engine::TrafficCar& car : sim.cars()) {
            const engine::TrafficPose p = sim.Pose(car);
            const glm::vec2 cf = glm::normalize(glm::vec2(p.forward.x, p.forward.z));
            const glm::vec2 d(p.position.x - centre.x, p.position.z - centre.z);
            // Half of a rectangle (heading f) across the axis a.
            auto half = [](glm::vec2 f, float length, float width, glm::vec2 a) {
                return std::abs(glm::dot(f, a)) * length / 2 +
                       std::abs(f.y * a.x - f.x * a.y) * width / 2;
            };
            bool apart = false;
            for (glm::vec2 a : {tf, glm::vec2(tf.y, -tf.x), cf, glm::vec2(cf.y, -cf.x)})
                apart = apart || std::abs(glm::dot(d, a)) > half(tf, box->size.z, box->size.x, a) +
                                                                half(cf, car_length, car_width, a) -
                                                                slack;
            if (!apart)
                return true;
        }
    }
    return false;
}

}  // namespace game::scene_test
