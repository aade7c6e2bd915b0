#pragma once

#include <memory>
#include <vector>

#include "platform/nav/nav_mesh.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

class Engine;
class NavMeshData;

// The engine's loaded navigation meshes (one per enabled NavMeshSurface). Queries use the one
// added last; the others wait until it is removed.
class NavMeshSystem {
  public:
    explicit NavMeshSystem(Engine&);
    ~NavMeshSystem();
    NavMeshSystem(const NavMeshSystem&) = delete;
    NavMeshSystem& operator=(const NavMeshSystem&) = delete;

    // Makes a mesh of the data for owner; false (logged) when Detour refuses it.
    bool Add(const void* owner, const NavMeshData& data);
    void Remove(const void* owner);
    bool empty() const { return meshes_.empty(); }

    bool SamplePosition(Vector3 source, float max_distance, int area_mask, NavMeshHit* hit);
    bool CalculatePath(Vector3 from, Vector3 to, int area_mask, NavMeshPath& path);

  private:
    struct Mesh;
    Mesh* Active();

    std::vector<std::unique_ptr<Mesh>> meshes_;
    // Reused by every path query.
    std::vector<unsigned int> polys_;
    std::vector<float> straight_;
};

}  // namespace engine
