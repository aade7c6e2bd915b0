#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"

namespace game {

// The town's deliveries: the mission data assets, their cargo templates, the mission manager
// and the pickup and drop-off zones with their markers.
struct MissionContent {
    // (path under the assets folder, asset): data/missions/*.json and templates/cargo/*.json
    std::vector<std::pair<std::string, Json>> assets;
    SceneObject manager{"Missions"};  // a root object of the town, first in it
    SceneObject zones{"Mission Zones"};
    SceneObject adverts{"Adverts"};  // the interstitial advert manager, a root object too
};

MissionContent BuildMissionContent(MaterialLibrary& m);

// Where a truck's cargo anchor sits: on the load bed's floor, in the middle.
inline constexpr Vec3 kCargoAnchorPosition{0, 1.15, -0.9};

}  // namespace game
