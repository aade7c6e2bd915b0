#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// World-space triangles to bake, each with its navigation area (0..15).
struct NavMeshSource {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices each
    std::vector<uint8_t> areas;  // one per triangle

    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, uint8_t area);
};

struct NavMeshBuildSettings {
    Vector3 center{0, 0, 0};  // the baked volume
    Vector3 size{0, 0, 0};
    float agentRadius = 1.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.1f;
    float agentSlope = 30.0f;  // degrees
    float cellSize = 0.3f;
    float cellHeight = 0.05f;
};

// The number of navigation areas: Detour's polygon flags hold one bit per area.
inline constexpr int kNavAreaCount = 16;

// Bakes the walkable surface of the source inside the volume into one Detour tile. The same
// input gives the same bytes. False with *error when the settings are unusable or nothing in the
// volume is walkable.
bool BuildNavMeshTile(const NavMeshSource& source, const NavMeshBuildSettings& settings,
                      std::string* tile, std::string* error);

}  // namespace engine
