#pragma once

#include "tools/town_builder/asset_json.h"
#include "tools/town_builder/material_library.h"

namespace game {

inline constexpr const char* kGaragePath = "scenes/Garage.json";
inline constexpr const char* kGarageMenuPath = "templates/GarageMenu.json";

// The garage scene: the start-cash initialiser first, then a lit showroom (floor, walls,
// ceiling lights, props) with the truck's spawn point on a turntable in the middle, and the
// garage interface (the hand-written GarageMenu template) pointed at the spawn point.
Json BuildGarageScene(MaterialLibrary& m);

}  // namespace game
