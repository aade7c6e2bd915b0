/*
 * Holds NavMeshData to its promises: a tile survives the trip through file bytes, damage is
 * refused with a telling reason, and a damaged tile that still passes the checks can be queried
 * without a crash. The refusal cases share one pattern: spoil a fresh copy of good bytes, then
 * expect a null result and a fragment of the error. Header and FirstPoly reach into the raw tile
 * so that a case can break a single value. The last cases go through a running engine, first its
 * NavMeshSystem and then its asset database.
 */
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

// Detour lays a tile out as header, vertices, polygons, each part padded to 4 bytes. At three
// floats a vertex, 10 vertices put the polygons 120 bytes past the header. The offset comes from
// the header's vertCount, so that must still be intact.
dtPoly& FirstPoly(std::string& tile) {
    const dtMeshHeader& h = Header(tile);
    const size_t at = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount);
    return *reinterpret_cast<dtPoly*>(tile.data() + at);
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
    // One more vertex asks for 12 bytes the tile doesn't have. 30000 stays below 0x8000, the bit
    // by which Detour marks a link to another tile, so it counts as a neighbour within this one.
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
    };
    for (const Case& c : cases) {
        std::string tile = LayoutTile();
        c.damage(tile);
        std::string error;
        EXPECT_EQ(NavMeshData::FromTile(tile, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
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
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the engine loads them.
    std::ofstream(folder.path() / "scenes/Broken.navmesh", std::ios::binary) << bytes;
    TestEngine test{{.assets_root = folder.path(), .project_file = {}}};
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(test.assets().LoadAsset("scenes/Broken.navmesh"));
    EXPECT_FALSE(test.assets().LoadAsset("scenes/Missing.navmesh"));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "NavMesh: scenes/Broken.navmesh: the file is"))
        << (log.Lines(LogLevel::Error).empty() ? "" : log.Lines(LogLevel::Error)[0]);
}

}  // namespace
}  // namespace engine
