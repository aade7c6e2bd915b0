/*
 * Keeps one Detour mesh and query per owner and answers position and path queries from the mesh
 * added last. Add gives Detour a private copy of the tile, and Remove drops the owner's mesh,
 * which hands queries back to the one added before it. Both queries first reject an empty mask and
 * numbers that aren't finite, then snap their points to polygons. Path queries share the scratch
 * buffers polys_ and straight_, so they must not run at the same time.
 */
#include "platform/nav/nav_mesh_system.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/nav/nav_mesh_builder.h"
#include "platform/nav/nav_mesh_data.h"

namespace engine {
namespace {

// The most nodes one search may open; when they run out, Detour returns a partial path.
constexpr int kMaxSearchNodes = 4096;
constexpr int kMaxPathPolys = 4096;
// How far the ends of a path may lie from the mesh: they are expected to be sampled points.
constexpr float kPathEndExtent = 2.0f;

// Detour turns positions into integer tile coordinates, which NaN and infinity don't have.
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Detour's flags hold one bit per area, so the mask's low bits are the included flags.
bool MakeFilter(int area_mask, dtQueryFilter& filter) {
    // Only areas 0 to 15 have a flag: a mask of -1 gives 0xffff, 1 << 1 gives 2, and 1 << 16 gives
    // 0, which counts as no area.
    const auto flags = static_cast<unsigned short>(static_cast<unsigned>(area_mask) & 0xffffu);
    filter.setIncludeFlags(flags);
    filter.setExcludeFlags(0);
    return flags != 0;
}

}  // namespace

// Owns both Detour objects, so an early return from Add frees whatever was allocated; Detour's
// free functions accept null. The query goes first because it points into the mesh.
struct NavMeshSystem::Mesh {
    const void* owner = nullptr;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

NavMeshSystem::NavMeshSystem(Engine&) {}
// Defined here because destroying meshes_ needs the complete Mesh, which the header only declares.
NavMeshSystem::~NavMeshSystem() = default;

// Removing first keeps one mesh per owner and makes a repeated Add the active one. If the new mesh
// then fails, the owner is left with none.
bool NavMeshSystem::Add(const void* owner, const NavMeshData& data) {
    Remove(owner);
    auto m = std::make_unique<Mesh>();
    m->owner = owner;
    m->mesh = dtAllocNavMesh();
    m->query = dtAllocNavMeshQuery();
    // Detour writes the tile's links into its copy and frees it with the mesh.
    const std::string& tile = data.tile();
    auto* copy = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (!m->mesh || !m->query || !copy) {
        dtFree(copy);
        Log::Error("NavMesh: out of memory for the mesh '" + data.name() + "'");
        return false;
    }
    std::memcpy(copy, tile.data(), tile.size());
    if (dtStatusFailed(m->mesh->init(copy, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
        // The mesh takes the copy over only when init succeeds, so here it is still ours to free.
        // After that point freeing it would be a second free.
        dtFree(copy);
        Log::Error("NavMesh: Detour refused the mesh '" + data.name() + "'");
        return false;
    }
    if (dtStatusFailed(m->query->init(m->mesh, kMaxSearchNodes))) {
        Log::Error("NavMesh: no query for the mesh '" + data.name() + "'");
        return false;
    }
    meshes_.push_back(std::move(m));
    return true;
}

void NavMeshSystem::Remove(const void* owner) {
    std::erase_if(meshes_, [owner](const std::unique_ptr<Mesh>& m) { return m->owner == owner; });
}

NavMeshSystem::Mesh* NavMeshSystem::Active() {
    return meshes_.empty() ? nullptr : meshes_.back().get();
}

// Finds the nearest point within a box, then trims the box to a sphere. hit must not be null; it
// is reset first, so a failed query leaves no old result in it.
bool NavMeshSystem::SamplePosition(Vector3 source, float max_distance, int area_mask,
                                   NavMeshHit* hit) {
    *hit = NavMeshHit{};
    Mesh* m = Active();
    dtQueryFilter filter;
    if (!m || !MakeFilter(area_mask, filter) || !Finite(source) || !std::isfinite(max_distance) ||
        !(max_distance > 0))
        return false;
    const float extents[3] = {max_distance, max_distance, max_distance};
    dtPolyRef ref = 0;
    Vector3 nearest(0);
    // An empty box isn't a failure to Detour: the call succeeds and leaves ref at 0, so both are
    // tested. &source.x is read as three floats in a row.
    if (dtStatusFailed(m->query->findNearestPoly(&source.x, extents, &filter, &ref, &nearest.x)) ||
        ref == 0)
        return false;
    // The box search finds points in its corners too; the radius is a sphere's.
    const float distance = glm::distance(source, nearest);
    // With a radius of 10, a point 9.5 m off along both x and z is in the box but about 13.4 m
    // away. The negated test also rejects a NaN distance.
    if (!(distance <= max_distance))
        return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // This call skips checking ref, which is fine for one that the same mesh has just returned.
    m->mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    hit->position = nearest;
    hit->distance = distance;
    hit->mask = 1 << poly->getArea();
    hit->hit = true;
    return true;
}

// Snaps both ends to polygons, finds a corridor of polygons between them, then pulls a string
// through it. Clearing first means that each false return leaves the path empty and PathInvalid.
bool NavMeshSystem::CalculatePath(Vector3 from, Vector3 to, int area_mask, NavMeshPath& path) {
    path.ClearCorners();
    Mesh* m = Active();
    dtQueryFilter filter;
    if (!m || !MakeFilter(area_mask, filter) || !Finite(from) || !Finite(to))
        return false;
    const float extents[3] = {kPathEndExtent, kPathEndExtent, kPathEndExtent};
    dtPolyRef start_ref = 0, end_ref = 0;
    Vector3 start(0), end(0);
    if (dtStatusFailed(
            m->query->findNearestPoly(&from.x, extents, &filter, &start_ref, &start.x)) ||
        dtStatusFailed(m->query->findNearestPoly(&to.x, extents, &filter, &end_ref, &end.x)) ||
        start_ref == 0 || end_ref == 0)
        return false;
    polys_.resize(kMaxPathPolys);
    int count = 0;
    const dtStatus found = m->query->findPath(start_ref, end_ref, &start.x, &end.x, &filter,
                                              polys_.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(found) || count <= 0)
        return false;
    // Ending on any polygon other than the target's counts as partial too, whatever the status
    // says.
    const bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT) || polys_[count - 1] != end_ref;
    if (partial) {
        // The path stops on the reachable polygon nearest the target; so does its last corner.
        Vector3 closest(0);
        if (dtStatusFailed(
                m->query->closestPointOnPoly(polys_[count - 1], &to.x, &closest.x, nullptr)))
            return false;
        end = closest;
    }
    // A string-pulled path has at most a corner per portal, and its two ends.
    const int max_corners = count + 1;
    // Five polygons have four portals between them, so at most 4 + 2 = 6 corners, or 18 floats.
    straight_.resize(3 * static_cast<size_t>(max_corners));
    int corners = 0;
    if (dtStatusFailed(m->query->findStraightPath(&start.x, &end.x, polys_.data(), count,
                                                  straight_.data(), nullptr, nullptr, &corners,
                                                  max_corners, 0)) ||
        corners <= 0)
        return false;
    for (int i = 0; i < corners; ++i)
        path.corners_.emplace_back(straight_[3 * i], straight_[3 * i + 1], straight_[3 * i + 2]);
    path.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

}  // namespace engine
