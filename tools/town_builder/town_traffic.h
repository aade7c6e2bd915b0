#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"

namespace game {

// The town's road traffic: the lane graph of its two-lane roads (traffic keeps right), the car
// templates it drives, and the scene object that runs it.
struct TownTraffic {
    Json lane_graph;                // a LaneGraph data asset
    std::vector<SceneObject> cars;  // one template per look, same order as the paths
    std::vector<std::string> car_paths;
    std::vector<std::pair<std::string, Json>> meshes;  // path and Mesh asset
};

TownTraffic BuildTownTraffic(MaterialLibrary& materials);

// The "Traffic" object: a TrafficComponent on the lane graph and car templates, following the
// scene object with the given id (the placed truck).
SceneObject TrafficObject(const std::string& lane_graph_path,
                          const std::vector<std::string>& car_paths, const std::string& player_id);

}  // namespace game
