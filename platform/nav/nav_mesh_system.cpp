#include "platform/nav/nav_mesh_system.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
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

// Query points farther out than any map find nothing; nearer ones keep Detour's sums finite.
constexpr float kMaxQueryCoordinate = 10 * NavMeshData::kMaxCoordinate;

bool Usable(Vector3 v) {
    return std::abs(v.x) <= kMaxQueryCoordinate && std::abs(v.y) <= kMaxQueryCoordinate &&
           std::abs(v.z) <= kMaxQueryCoordinate;
}

// The polygon nearest a point, measured as Detour's findNearestPoly measures it, among the
// polygons its box search finds.
class NearestPoly : public dtPolyQuery {
  public:
    NearestPoly(const dtNavMeshQuery& query, const float* centre) : query_(query) {
        dtVcopy(centre_, centre);
    }
    void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], centre_, closest, &over)))
                continue;
            float diff[3];
            dtVsub(diff, centre_, closest);
            // Standing over the polygon counts as on it within a climb.
            float d = dtVlenSqr(diff);
            if (over) {
                d = std::abs(diff[1]) - tile->header->walkableClimb;
                d = d > 0 ? d * d : 0;
            }
            if (d < best_) {
                best_ = d;
                ref_ = refs[i];
                dtVcopy(nearest_, closest);
            }
        }
    }
    dtPolyRef ref() const { return ref_; }
    Vector3 nearest() const { return {nearest_[0], nearest_[1], nearest_[2]}; }

  private:
    const dtNavMeshQuery& query_;
    float centre_[3];
    float best_ = FLT_MAX;
    dtPolyRef ref_ = 0;
    float nearest_[3] = {0, 0, 0};
};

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

struct NavMeshSystem::Mesh {
    const void* owner = nullptr;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    // The tile's bounds, where every polygon lies.
    Vector3 bmin{0}, bmax{0};
    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

NavMeshSystem::NavMeshSystem(Engine&) {}
// Defined here because destroying meshes_ needs the complete Mesh, which the header only declares.
NavMeshSystem::~NavMeshSystem() = default;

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
    const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data());
    m->bmin = {header->bmin[0], header->bmin[1], header->bmin[2]};
    m->bmax = {header->bmax[0], header->bmax[1], header->bmax[2]};
    if (dtStatusFailed(m->mesh->init(copy, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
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

bool NavMeshSystem::SamplePosition(Vector3 source, float max_distance, int area_mask,
                                   NavMeshHit* hit) {
    *hit = NavMeshHit{};
    Mesh* m = Active();
    dtQueryFilter filter;
    if (!m || !MakeFilter(area_mask, filter) || !Usable(source) || !std::isfinite(max_distance) ||
        !(max_distance > 0))
        return false;
    // Detour walks every tile cell the search box covers: the box is cut to the tile's bounds
    // (a little wider), which loses no polygon.
    Vector3 lo = glm::max(source - max_distance, m->bmin - 1.0f);
    Vector3 hi = glm::min(source + max_distance, m->bmax + 1.0f);
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        return false;
    const Vector3 box_centre = (lo + hi) * 0.5f, box_extents = (hi - lo) * 0.5f;
    NearestPoly nearest_poly(*m->query, &source.x);
    if (dtStatusFailed(
            m->query->queryPolygons(&box_centre.x, &box_extents.x, &filter, &nearest_poly)) ||
        nearest_poly.ref() == 0)
        return false;
    const dtPolyRef ref = nearest_poly.ref();
    const Vector3 nearest = nearest_poly.nearest();
    // The box search finds points in its corners too; the radius is a sphere's.
    const float distance = glm::distance(source, nearest);
    if (!(distance <= max_distance))
        return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    m->mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    hit->position = nearest;
    hit->distance = distance;
    hit->mask = 1 << poly->getArea();
    hit->hit = true;
    return true;
}

bool NavMeshSystem::CalculatePath(Vector3 from, Vector3 to, int area_mask, NavMeshPath& path) {
    path.ClearCorners();
    Mesh* m = Active();
    dtQueryFilter filter;
    if (!m || !MakeFilter(area_mask, filter) || !Usable(from) || !Usable(to))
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
