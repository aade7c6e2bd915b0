#pragma once

#include <string>

#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"

namespace game {

// The player's truck: the test truck's physics as it stands (rigid body, controller, sounds,
// body collider, wheel colliders and their layout) with a model of primitives around it: cab
// with interior and steering wheel, chassis, load bed, lights, and wheels under the controller's
// wheel meshes, so they spin and steer as it poses them. Every object is on the "Vehicle" layer;
// the root keeps the tag "Player". False with *error when the test truck lacks a part the model
// hangs on (a wheel, a wheel mesh, the steering wheel, the "InteriorAnchor" child).
struct TruckModel {
    SceneObject truck;
    Json steering_rim;  // the Mesh asset of the steering wheel's ring
};
bool BuildTruck(const Json& test_truck, const std::string& rim_mesh_path,
                MaterialLibrary& materials, TruckModel* out, std::string* error);

}  // namespace game
