#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"
#include "tools/town_builder/seeded_random.h"

namespace game {

// The town: a square grid of blocks with roads between and around them, centred on the origin.
// x runs east, z north; road surfaces are at y 0.02, the grass around at 0.
struct TownGrid {
    static constexpr int kBlocks = 5;         // per side
    static constexpr double kBlockSize = 44;  // kerb to kerb
    static constexpr double kRoadWidth = 12;  // two lanes
    static constexpr double kPitch = kBlockSize + kRoadWidth;
    static constexpr double kHalfExtent = (kBlocks * kPitch + kRoadWidth) / 2;
    static constexpr double kRoadTop = 0.02;

    // Centre line of road i, 0..kBlocks, west to east (or south to north).
    static double RoadLine(int i) { return -kHalfExtent + kRoadWidth / 2 + i * kPitch; }
    // Centre of block i, 0..kBlocks-1.
    static double BlockCentre(int i) { return RoadLine(i) + kPitch / 2; }
};

// Where the town's mesh assets go under the assets folder.
struct TownMeshPaths {
    std::string markings;  // every road marking in one mesh
    std::string crown;     // a tree's crown: a sphere lighter than the built-in one
    std::string post;      // trunks and lamp poles: a cylinder lighter than the built-in one
};

struct TownOutput {
    Json scene;         // scenes/Town.json
    Json marking_mesh;  // the Mesh asset of every road marking
    Json crown_mesh;
    Json post_mesh;
    size_t renderers = 0;
};

// Builds the town scene with the player's spawn point and spawner (reading the catalogue at
// truck_database) on the northbound lane of an avenue, and its mesh assets at the given paths.
class TownLayout {
  public:
    TownLayout(MaterialLibrary& materials, uint64_t seed) : m_(materials), rng_(seed) {}

    TownOutput Build(const std::string& truck_database, const TownMeshPaths& meshes);

    // Where the truck stands: on the avenue east of the middle blocks, in the right-hand lane of
    // the southernmost stretch, facing north.
    static constexpr const char* kSpawnId = "spawnPoint";
    static Vec3 TruckStart() {
        return {TownGrid::RoadLine(3) + 3, 0.15, TownGrid::BlockCentre(0) - 8};
    }

  private:
    enum class BlockKind { Buildings, Park, Yard };

    SceneObject Environment();
    SceneObject Sun();
    SceneObject Ground();
    // Walls of nothing but colliders around the ground's edge, so a truck driven out over the
    // grass stops there instead of falling off the world.
    SceneObject WorldEdge();
    SceneObject Roads();
    // The navigation mesh's surface: what nav_baker bakes and the scene loads.
    SceneObject Navigation();
    Json MarkingMesh();
    SceneObject Block(int i, int j);
    void AddBuildings(SceneObject& block, int ring);
    void AddPark(SceneObject& block);
    void AddYard(SceneObject& block);
    SceneObject StreetLamps();
    SceneObject StreetLamp(Vec3 at, double yaw);
    SceneObject OuterTrees();
    SceneObject Tree(const std::string& name, Vec3 at);
    SceneObject PlayerSpawn(const std::string& database);
    // The driving interface with the camera rig, bound to the truck.
    Json HudEntry();

    MaterialLibrary& m_;
    SeededRandom rng_;
    int tree_count_ = 0;
    TownMeshPaths meshes_;
};

}  // namespace game
