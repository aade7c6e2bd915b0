#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/town_builder/asset_json.h"

namespace game {

// One generated asset: its path under the assets folder and its whole text.
struct GeneratedFile {
    std::string path;
    std::string text;
};

struct TownAssets {
    std::vector<GeneratedFile> files;  // sorted by path
    size_t town_renderers = 0;         // in the town's own objects
    size_t truck_renderers = 0;        // in one truck
};

// The input the truck's physics is copied from, and the outputs.
inline constexpr const char* kTestTruckPath = "templates/TestTruck.json";
inline constexpr const char* kTruckPath = "templates/Truck.json";
inline constexpr const char* kTownPath = "scenes/Town.json";
inline constexpr const char* kLaneGraphPath = "scenes/TownLanes.json";
inline constexpr const char* kMarkingMeshPath = "meshes/RoadMarkings.json";
inline constexpr const char* kCrownMeshPath = "meshes/TreeCrown.json";
inline constexpr const char* kPostMeshPath = "meshes/Post.json";
inline constexpr const char* kSteeringRimPath = "meshes/SteeringWheelRim.json";
inline constexpr uint64_t kTownSeed = 20240611;

// Everything from the test truck's data: the same input and seed always give the same files.
// False with *error (and no files) when the test truck can't carry the model.
bool GenerateTownAssets(const Json& test_truck, uint64_t seed, TownAssets* out, std::string* error);
// The same from <assets_root>/templates/TestTruck.json; a missing or damaged file is an error.
bool GenerateTownAssets(const std::filesystem::path& assets_root, TownAssets* out,
                        std::string* error);
// Writes each file under the root, through a temporary file renamed over the old one.
bool WriteGeneratedFiles(const std::filesystem::path& assets_root,
                         const std::vector<GeneratedFile>& files, std::string* error);

}  // namespace game
