#pragma once

// A small baked layout for the navigation tests: a U of three floor strips round a gap, and an
// island of area 1 beyond it that no walk reaches.
//
//   z 20 +----------+----------+----------+
//        |  west    |  north   |  east    |      island: x 40..50, z -5..5
//   z 10 |          +----------+          |
//        |          |   gap    |          |
//   z-20 +----------+          +----------+
//       x-20       -10         10         20

#include <string>

#include "platform/nav/nav_mesh_builder.h"

namespace engine::nav_test {

struct Strip {
    float x0, z0, x1, z1;
    bool Holds(Vector3 p, float margin = 0.01f) const {
        return p.x >= x0 - margin && p.x <= x1 + margin && p.z >= z0 - margin && p.z <= z1 + margin;
    }
};

inline constexpr Strip kWest{-20, -20, -10, 20}, kNorth{-10, 10, 10, 20}, kEast{10, -20, 20, 20},
    kIsland{40, -5, 50, 5};

inline void AddFloor(NavMeshSource& s, const Strip& r, uint8_t area) {
    const Vector3 a(r.x0, 0, r.z0), b(r.x0, 0, r.z1), c(r.x1, 0, r.z1), d(r.x1, 0, r.z0);
    s.AddTriangle(a, b, c, area);
    s.AddTriangle(a, c, d, area);
}

inline NavMeshSource Layout() {
    NavMeshSource s;
    for (const Strip& r : {kWest, kNorth, kEast})
        AddFloor(s, r, 0);
    AddFloor(s, kIsland, 1);
    return s;
}

inline NavMeshBuildSettings LayoutSettings() {
    NavMeshBuildSettings s;
    s.center = {15, 0, 0};
    s.size = {80, 10, 50};
    return s;
}

inline bool OverTheU(Vector3 p) {
    return kWest.Holds(p) || kNorth.Holds(p) || kEast.Holds(p);
}

}  // namespace engine::nav_test
