#include "platform/nav/nav_mesh_data.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/nav/nav_test_scene.h"

namespace engine {
namespace {

// Eight magic bytes and three uint32 fields: 8 + 3 * 4 = 20. The tile starts right after them.
constexpr size_t kFileHeader = 20;

// Uses EXPECT because ASSERT returns without a value, which a function with a result doesn't
// allow.
std::string LayoutTile() {
    std::string tile, error;
    EXPECT_TRUE(BuildNavMeshTile(nav_test::Layout(), nav_test::LayoutSettings(), &tile, &error))
        << error;
    return tile;
}

// A view into the string's own bytes, so a write damages the tile in place. It is valid until the
// string reallocates.
dtMeshHeader& Header(std::string& tile) {
    return *reinterpret_cast<dtMeshHeader*>(tile.data());
}

// The tile's sections in Detour's order, and their sizes.
enum Section { kVerts = 1, kPolys, kLinks, kDetailMeshes, kDetailVerts, kDetailTris, kTree };

size_t SectionSize(const dtMeshHeader& h, int section) {
    switch (section) {
        case 0:
            return dtAlign4(sizeof(dtMeshHeader));
        case kVerts:
            return dtAlign4(sizeof(float) * 3 * h.vertCount);
        case kPolys:
            return dtAlign4(sizeof(dtPoly) * h.polyCount);
        case kLinks:
            return dtAlign4(sizeof(dtLink) * h.maxLinkCount);
        case kDetailMeshes:
            return dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount);
        case kDetailVerts:
            return dtAlign4(sizeof(float) * 3 * h.detailVertCount);
        case kDetailTris:
            return dtAlign4(4 * h.detailTriCount);
        default:
            return dtAlign4(sizeof(dtBVNode) * h.bvNodeCount);
    }
}

template <class T>
T* At(std::string& tile, int section) {
    size_t at = 0;
    for (int k = 0; k < section; ++k)
        at += SectionSize(Header(tile), k);
    return reinterpret_cast<T*>(tile.data() + at);
}

dtPoly& FirstPoly(std::string& tile) {
    return *At<dtPoly>(tile, kPolys);
}
dtPolyDetail& FirstDetail(std::string& tile) {
    return *At<dtPolyDetail>(tile, kDetailMeshes);
}
// The first polygon's detail triangles: three corners and the edge flags each.
unsigned char* FirstDetailTris(std::string& tile) {
    return At<unsigned char>(tile, kDetailTris) +
           4 * static_cast<size_t>(FirstDetail(tile).triBase);
}

TEST(NavMeshData, TheSameInputBakesTheSameBytesAndTheFileRoundTrips) {
    const std::string tile = LayoutTile();
    // Compared with == inside EXPECT_TRUE so that a mismatch doesn't print two binary tiles.
    EXPECT_TRUE(tile == LayoutTile());
    std::string error;
    std::unique_ptr<NavMeshData> data = NavMeshData::FromTile(tile, &error);
    ASSERT_NE(data, nullptr) << error;
    std::unique_ptr<NavMeshData> again = NavMeshData::FromFileBytes(data->ToFileBytes(), &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(again->tile() == tile);
}

TEST(NavMeshData, ADamagedFileIsRefusedWithTheReason) {
    std::string error;
    const std::string good = NavMeshData::FromTile(LayoutTile(), &error)->ToFileBytes();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    // f[8] is the low byte of the little-endian version. 20 - 3 = 17 bytes cut into the hash
    // field, while exactly 20 leave a whole header with no tile behind it. The middle of the file
    // lies inside the tile, so a flipped bit there leaves the header and size right and only the
    // hash wrong.
    const Case cases[] = {
        {"empty", [](std::string& f) { f.clear(); }, "not a navigation mesh file"},
        {"another file", [](std::string& f) { f = "{\"objects\": []}\n"; },
         "not a navigation mesh file"},
        {"a later version", [](std::string& f) { f[8] = 2; }, "version 2"},
        {"truncated", [](std::string& f) { f.pop_back(); }, "truncated"},
        {"cut inside the header", [](std::string& f) { f.resize(kFileHeader - 3); },
         "not a navigation mesh file"},
        {"only the header", [](std::string& f) { f.resize(kFileHeader); }, "truncated"},
        {"with bytes after", [](std::string& f) { f += "xx"; }, "truncated"},
        {"a flipped byte", [](std::string& f) { f[f.size() / 2] ^= 0x10; }, "checksum"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        // Cleared so that a reason left by an earlier case can't satisfy this one.
        error.clear();
        EXPECT_EQ(NavMeshData::FromFileBytes(bytes, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(NavMeshData, ATileDetourWouldTrustBlindlyIsRefused) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"not a tile", [](std::string& t) { Header(t).magic = 0; }, "not a Detour tile"},
        {"shorter than a header", [](std::string& t) { t.resize(10); }, "shorter than its header"},
        {"more vertices than bytes", [](std::string& t) { Header(t).vertCount += 1; },
         "its counts make"},
        {"a negative count", [](std::string& t) { Header(t).detailTriCount = -4; },
         "count out of range"},
        {"a vertex index past the end", [](std::string& t) { FirstPoly(t).verts[0] = 60000; },
         "vertex that isn't there"},
        {"a neighbour past the end", [](std::string& t) { FirstPoly(t).neis[0] = 30000; },
         "neighbour that isn't there"},
        {"a polygon of two corners", [](std::string& t) { FirstPoly(t).vertCount = 2; },
         "malformed polygon"},
        {"a bound that isn't a number",
         [](std::string& t) { Header(t).bmin[0] = std::numeric_limits<float>::quiet_NaN(); },
         "usable number"},
        {"a zero search scale", [](std::string& t) { Header(t).bvQuantFactor = 0; },
         "usable number"},
        {"a polygon of seven corners", [](std::string& t) { FirstPoly(t).vertCount = 7; },
         "malformed polygon"},
        {"an off-mesh polygon",
         [](std::string& t) { FirstPoly(t).setType(DT_POLYTYPE_OFFMESH_CONNECTION); },
         "malformed polygon"},
        {"off-mesh links", [](std::string& t) { Header(t).offMeshConCount = 1; }, "off-mesh links"},
        {"no room for links",
         [](std::string& t) {
             const size_t at = reinterpret_cast<char*>(At<dtLink>(t, kLinks)) - t.data();
             t.erase(at, SectionSize(Header(t), kLinks));
             Header(t).maxLinkCount = 0;
         },
         "no room for links"},
        {"a polygon that neighbours itself", [](std::string& t) { FirstPoly(t).neis[0] = 1; },
         "neighbours itself"},
        {"a vertex far out", [](std::string& t) { At<float>(t, kVerts)[0] = 1e30f; },
         "vertex that isn't a usable number"},
        {"a vertex outside the bounds",
         [](std::string& t) { At<float>(t, kVerts)[0] = Header(t).bmax[0] + 50; },
         "vertex outside its bounds"},
        {"a bound far out", [](std::string& t) { Header(t).bmin[2] = -1e20f; }, "usable number"},
        {"a sliver of a tile", [](std::string& t) { Header(t).bmax[0] = Header(t).bmin[0] + 0.5f; },
         "too small"},
        {"a search scale its bounds overflow",
         [](std::string& t) { Header(t).bvQuantFactor = 1e4f; }, "search scale"},
        {"detail triangles past the end", [](std::string& t) { FirstDetail(t).triBase = 1 << 20; },
         "detail mesh out of range"},
        {"detail vertices past the end", [](std::string& t) { FirstDetail(t).vertCount = 255; },
         "detail mesh out of range"},
        {"a detail corner that isn't there", [](std::string& t) { FirstDetailTris(t)[1] = 250; },
         "detail triangle with a vertex that isn't there"},
        {"a polygon without detail triangles", [](std::string& t) { FirstDetail(t).triCount = 0; },
         "without detail triangles"},
        {"detail triangles marking no edge of their polygon",
         [](std::string& t) {
             for (int k = 0; k < FirstDetail(t).triCount; ++k)
                 FirstDetailTris(t)[4 * k + 3] = 0;
         },
         "mark none of its edges"},
        {"a search tree leaf past the polygons",
         [](std::string& t) { At<dtBVNode>(t, kTree)[0].i = Header(t).polyCount; },
         "search tree out of range"},
        {"a search tree skip past its end",
         [](std::string& t) { At<dtBVNode>(t, kTree)[0].i = -(Header(t).bvNodeCount + 1); },
         "search tree out of range"},
    };
    const std::string good = LayoutTile();
    ASSERT_GT(Header(const_cast<std::string&>(good)).bvNodeCount, 0);
    for (const Case& c : cases) {
        std::string tile = good;
        c.damage(tile);
        // As a file whose size and checksum are right.
        std::string error;
        EXPECT_EQ(NavMeshData::FromFileBytes(NavMeshData::FileBytesOf(tile), &error), nullptr)
            << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// The search box is cut to the mesh's bounds: a sample from far off with a wide radius still
// finds the nearest point, and one past any map finds nothing.
TEST(NavMeshData, SamplesFromFarOffFindTheNearestPointOrNothing) {
    TestEngine test;
    std::string error;
    std::unique_ptr<NavMeshData> data = NavMeshData::FromTile(LayoutTile(), &error);
    ASSERT_NE(data, nullptr) << error;
    NavMeshSystem& system = test.engine().GetService<NavMeshSystem>();
    ASSERT_TRUE(system.Add(&test, *data));
    NavMeshHit near, far;
    ASSERT_TRUE(NavMesh::SamplePosition({-15, 0, 0}, 5, NavMesh::AllAreas, &near));
    ASSERT_TRUE(NavMesh::SamplePosition({-15, 0, 5000}, 1e5f, NavMesh::AllAreas, &far));
    EXPECT_NEAR(far.position.x, -15, 0.5f);
    EXPECT_NEAR(far.distance, 5000 - far.position.z, 0.01f);
    EXPECT_FALSE(NavMesh::SamplePosition({-15, 0, 5000}, 4000, NavMesh::AllAreas, &far));
    EXPECT_FALSE(NavMesh::SamplePosition({-15, 0, 1e7f}, 1e8f, NavMesh::AllAreas, &far));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({-15, 0, 0}, {1e30f, 0, 0}, NavMesh::AllAreas, path));
    system.Remove(&test);
}

// Whatever a damaged tile holds, once accepted no query crashes on it (the sanitizers watch).
TEST(NavMeshData, QueriesOnAnyAcceptedDamagedTileAreSafe) {
    TestEngine test;
    const std::string good = LayoutTile();
    // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    NavMeshSystem& system = test.engine().GetService<NavMeshSystem>();
    LogCapture log;
    Log::SetTerminalOutput(false);
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
        std::string tile = good;
        // At most three bytes change; a repeated position or an equal value makes it fewer.
        for (int k = 0; k < 3; ++k)
            tile[rng() % tile.size()] = static_cast<char>(rng());
        std::string error;
        std::unique_ptr<NavMeshData> data = NavMeshData::FromTile(tile, &error);
        // Either step may turn the tile down: FromTile by its checks, Add when Detour refuses it.
        // &test is only a key for the Remove below.
        if (!data || !system.Add(&test, *data))
            continue;
        ++accepted;
        NavMeshHit hit;
        NavMeshPath path;
        // The results don't matter, only that the calls return. The second path aims at the
        // island, which takes the partial branch on an intact tile.
        NavMesh::SamplePosition({-15, 0, 0}, 40, NavMesh::AllAreas, &hit);
        NavMesh::CalculatePath({-15, 0, -15}, {15, 0, -15}, NavMesh::AllAreas, path);
        NavMesh::CalculatePath({-15, 0, -15}, {45, 0, 0}, NavMesh::AllAreas, path);
        system.Remove(&test);
    }
    Log::SetTerminalOutput(true);
    // With no tile accepted, the queries would never have run and the test would prove nothing.
    EXPECT_GT(accepted, 0);
}

TEST(NavMeshData, TheAssetDatabaseLogsADamagedFileAndGivesNone) {
    testing::TempFolder folder;
    std::string error;
    std::string bytes = NavMeshData::FromTile(LayoutTile(), &error)->ToFileBytes();
    bytes.resize(bytes.size() / 2);
    std::filesystem::create_directories(folder.path() / "scenes");
    std::ofstream(folder.path() / "scenes/Broken.navmesh", std::ios::binary) << bytes;
    // Size and checksum right, a tile Detour would read through a null pointer.
    std::string tile = LayoutTile();
    FirstDetail(tile).triCount = 0;
    std::ofstream(folder.path() / "scenes/Damaged.navmesh", std::ios::binary)
        << NavMeshData::FileBytesOf(tile);
    TestEngine test{{.assets_root = folder.path(), .project_file = {}}};
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(test.assets().LoadAsset("scenes/Broken.navmesh"));
    EXPECT_FALSE(test.assets().LoadAsset("scenes/Missing.navmesh"));
    EXPECT_FALSE(test.assets().LoadAsset("scenes/Damaged.navmesh"));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "NavMesh: scenes/Broken.navmesh: the file is"))
        << (log.Lines(LogLevel::Error).empty() ? "" : log.Lines(LogLevel::Error)[0]);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                  "NavMesh: scenes/Damaged.navmesh: the tile has "
                                  "a polygon without detail triangles"));
}

}  // namespace
}  // namespace engine
