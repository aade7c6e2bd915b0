#pragma once

#include "platform/core/math.h"
#include "platform/nav/nav_mesh_path.h"

namespace engine {

struct NavMeshHit {
    Vector3 position{0, 0, 0};
    float distance = 0;
    int mask = 0;  // the bit of the area found
    bool hit = false;
};

// Queries on the navigation mesh of the current engine's loaded scene (a NavMeshSurface).
// Area masks: bit i for area i, -1 for all. Without an engine or a mesh every query finds nothing.
class NavMesh {
  public:
    static constexpr int AllAreas = -1;

    // The nearest mesh point within max_distance (a sphere) of source over the areas of the
    // mask. False (and *hit cleared) when there is none or the input isn't finite.
    static bool SamplePosition(Vector3 source, float max_distance, int area_mask, NavMeshHit* hit);
    // The path between two points on the mesh (each within a metre or two of it) into path. True
    // when a path was found, complete or partial (ending at the reachable point nearest `to`).
    static bool CalculatePath(Vector3 from, Vector3 to, int area_mask, NavMeshPath& path);
};

}  // namespace engine
