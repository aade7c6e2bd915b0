/*
 * Bakes loose triangles into one serialised Detour tile by way of Recast. The settings and the
 * source are checked first; then the triangles are rasterised into a height field, which is
 * filtered, shrunk by the agent's radius, split into regions, outlined and turned into polygons
 * with detail meshes. Each stage reads what the earlier ones left, so their order is fixed. The
 * intermediate objects free themselves on every early return, and the caller's tile is written
 * only at the end.
 */
#include "platform/nav/nav_mesh_builder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <memory>

namespace engine {
namespace {

// Recast's objects must go back to its own free functions and not to delete, so each alias below
// names the matching one in its type.
template <class T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield,
                    RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail =
    std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Zero is accepted for the radius, climb and slope, but not for the values that are divided by
// later or give the agent its height. The grid limit is on the ratio of side to cell: 60 units at
// 0.3 a cell is 200 cells.
bool SettingsUsable(const NavMeshBuildSettings& s, std::string* error) {
    const float values[] = {s.agentRadius, s.agentHeight, s.agentClimb,
                            s.agentSlope,  s.cellSize,    s.cellHeight};
    for (float v : values)
        if (!std::isfinite(v) || v < 0) {
            *error = "the agent and cell settings must be finite and not negative";
            return false;
        }
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0)) {
        *error = "the cell size, cell height and agent height must be positive";
        return false;
    }
    if (!Finite(s.center) || !Finite(s.size) || !(s.size.x > 0) || !(s.size.y > 0) ||
        !(s.size.z > 0)) {
        *error = "the baked volume must have a finite centre and a positive size";
        return false;
    }
    // Detour keeps a tile's vertices as 16-bit indices, Recast's grid as ints.
    if (s.size.x / s.cellSize > 4096 || s.size.z / s.cellSize > 4096) {
        *error = "the baked volume is over 4096 cells a side";
        return false;
    }
    return true;
}

}  // namespace

// Appends three vertices of its own for each triangle, without looking for shared ones, so a
// second triangle gets the indices 3, 4 and 5. This keeps the arrays in the proportion
// BuildNavMeshTile demands.
void NavMeshSource::AddTriangle(Vector3 a, Vector3 b, Vector3 c, uint8_t area) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
    areas.push_back(area);
}

bool BuildNavMeshTile(const NavMeshSource& source, const NavMeshBuildSettings& s, std::string* tile,
                      std::string* error) {
    if (!SettingsUsable(s, error))
        return false;
    const size_t triangle_count = source.triangles.size() / 3;
    // The division above drops a remainder, so it is tested separately: seven indices and two
    // areas would otherwise seem to match.
    if (source.triangles.size() % 3 != 0 || source.areas.size() != triangle_count) {
        *error = "the source needs three indices and one area per triangle";
        return false;
    }
    // Recast looks vertices up by these indices without checking them.
    for (int index : source.triangles)
        if (index < 0 || static_cast<size_t>(index) >= source.vertices.size()) {
            *error = "a triangle names a vertex that isn't there";
            return false;
        }
    for (Vector3 v : source.vertices)
        if (!Finite(v)) {
            *error = "a vertex isn't finite";
            return false;
        }
    // Area a becomes bit a of a 16-bit flags field, so 15 is the highest that fits.
    for (uint8_t area : source.areas)
        if (area >= kNavAreaCount) {
            *error = "an area is over " + std::to_string(kNavAreaCount - 1);
            return false;
        }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Lengths become whole cells, rounded to the careful side: height and radius up, climb down. A
    // radius of 1.6 with 0.3 cells is 6 cells, and a climb of 0.12 with 0.05 cells is 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // Recast wants this in cells: 12 world units are 24 cells of 0.5.
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are counted in cells, so their real size changes with the cell size: 64 cells
    // of 0.3 by 0.3 cover 5.76 square units.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    const Vector3 lo = s.center - s.size * 0.5f, hi = s.center + s.size * 0.5f;
    rcVcopy(cfg.bmin, &lo.x);
    rcVcopy(cfg.bmax, &hi.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // False turns off Recast's own log and timers; failures are reported through *error instead.
    rcContext ctx(false);
    // Recast reads the vertices as a flat run of floats, three each. An empty vector has no first
    // element to point to.
    const float* verts = source.vertices.empty() ? nullptr : &source.vertices[0].x;
    const int nverts = static_cast<int>(source.vertices.size());
    const int ntris = static_cast<int>(triangle_count);
    // Recast's area 0 is "not walkable": our area a is a + 1 there.
    std::vector<unsigned char> areas(triangle_count, 0);
    // Marks only triangles whose normal points up within the slope limit and leaves the rest at
    // the 0 set above. The winding therefore matters: a floor wound to face down is not walkable.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, source.triangles.data(),
                            ntris, areas.data());
    for (size_t i = 0; i < triangle_count; ++i)
        if (areas[i] != RC_NULL_AREA)
            areas[i] = static_cast<unsigned char>(source.areas[i] + 1);

    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        *error = "out of memory for the height field";
        return false;
    }
    // A source without triangles is no error here; the field stays empty and the bake ends at the
    // test for zero polygons.
    if (ntris > 0 && !rcRasterizeTriangles(&ctx, verts, nverts, source.triangles.data(),
                                           areas.data(), ntris, *solid, cfg.walkableClimb)) {
        *error = "the triangles could not be rasterised";
        return false;
    }
    // This filter makes low steps walkable again and would undo the ledge filter's work if it ran
    // after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    // The conditions run left to right and each needs the one before. The erosion takes the
    // agent's radius off the walkable edges, so later queries can treat the agent as a point. The
    // 0 is the border size, as a single tile has no neighbours to overlap.
    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        *error = "the walkable regions could not be built";
        return false;
    }
    ContourSet contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        *error = "the region outlines could not be built";
        return false;
    }
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
        *error = "the polygons could not be built";
        return false;
    }
    // Recast counts an empty mesh as a success, so ground that is too steep, too narrow or outside
    // the volume is caught here.
    if (pmesh->npolys == 0) {
        *error = "nothing in the volume is walkable";
        return false;
    }
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        *error = "the detail meshes could not be built";
        return false;
    }
    // Each polygon's flags hold the bit of its area, which the query filters test.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Takes back the shift by one made for Recast: source area 3 travelled as 4, and ends as 3
        // with flags 1 << 3 = 8.
        const int area = pmesh->areas[i] == RC_NULL_AREA ? 0 : pmesh->areas[i] - 1;
        pmesh->areas[i] = static_cast<unsigned char>(area);
        pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    // The parameters only point into pmesh and dmesh, which must live until the tile has been
    // created.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes the agent's sizes in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    // Polygon vertices are stored as whole cells from this corner, so the bounds and cell sizes
    // must be the ones the mesh was built with.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        *error = "Detour refused the polygons (too many vertices for one tile?)";
        return false;
    }
    // The length is given because the tile is binary and can hold zero bytes. Detour's buffer is
    // released only after the copy.
    tile->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    dtFree(data);
    return true;
}

}  // namespace engine
