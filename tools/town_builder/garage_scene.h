#pragma once

#include "tools/town_builder/asset_json.h"
#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"

namespace game {

inline constexpr const char* kGaragePath = "scenes/Garage.json";
inline constexpr const char* kGarageMenuPath = "templates/GarageMenu.json";

// A new player's cash: the 50000 that a reset gives too. The first object of each scene a game
// may start in, so it comes before anything reads the cash.
SceneObject StartCashObject();

// The garage scene: the start-cash initialiser first, then a lit showroom (floor, walls,
// ceiling lights, props) with the truck's spawn point on a turntable in the middle, and the
// garage interface (the hand-written GarageMenu template) pointed at the spawn point.
Json BuildGarageScene(MaterialLibrary& m);

}  // namespace game
