#pragma once

#include <string>

#include "platform/nav/nav_mesh_builder.h"

namespace engine {

class NavMeshSurface;
class World;

// The triangles a surface bakes: the active, enabled, solid box and mesh colliders on its
// layers that no rigid body carries, in the world's listing order.
NavMeshSource CollectNavMeshSource(const World& world, const NavMeshSurface& surface);

// The surface's navigation mesh file (NavMeshData's format) from the world as it stands.
bool BakeNavMesh(const World& world, const NavMeshSurface& surface, std::string* file_bytes,
                 std::string* error);

}  // namespace engine
