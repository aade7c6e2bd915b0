#pragma once

#include <string>

#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"
#include "tools/town_builder/truck_catalogue.h"

namespace game {

// A truck of the catalogue. The driving model is the test truck's physics (rigid body,
// controller, sounds, body collider, wheel colliders and their layout) moved and sized to the
// truck's measures, with its handling, and a model of primitives around it: cab with interior and
// steering wheel, chassis, the body behind the cab, lights, and wheels under the controller's
// wheel meshes, so they spin and steer as it poses them. Every object is on the "Vehicle"
// layer; the root keeps the tag "Player", and carries the cargo anchor and the minimap mark. The
// garage model is the same picture without physics. False with *error when the test truck lacks
// a part the model hangs on (a wheel, a wheel mesh, the steering wheel, the "InteriorAnchor"
// child).
struct TruckModel {
    SceneObject truck;
    SceneObject garage;
    Json steering_rim;  // the Mesh asset of the steering wheel's ring
};
bool BuildTruck(const Json& test_truck, const TruckDesign& design, const std::string& rim_mesh_path,
                MaterialLibrary& materials, TruckModel* out, std::string* error);

// The materials of a truck's paint and of its livery surfaces (the body's sides, doors, bed).
std::string PaintMaterial(const TruckDesign& design);
std::string PanelMaterial(const TruckDesign& design);

}  // namespace game
