#include "platform/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/nav/nav_mesh_data.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_test_scene.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

using nav_test::OverTheU;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// test_ is declared first and so destroyed last, after data_. surface_ is only borrowed from its
// game object. If SetUp fails an ASSERT, the test body is skipped.
class NavMeshQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tile, error;
        ASSERT_TRUE(BuildNavMeshTile(nav_test::Layout(), nav_test::LayoutSettings(), &tile, &error))
            << error;
        data_ = NavMeshData::FromTile(std::move(tile), &error);
        ASSERT_NE(data_, nullptr) << error;
        GameObject* go = GameObject::Create("Navigation");
        // Inactive while it is being put together: on an active object the surface would be
        // enabled as soon as it is added, before it has data, and would log an error instead of
        // adding a mesh.
        go->SetActive(false);
        surface_ = go->AddComponent<NavMeshSurface>();
        surface_->navMeshData = data_.get();
        go->SetActive(true);
    }

    TestEngine test_;
    std::unique_ptr<NavMeshData> data_;
    NavMeshSurface* surface_ = nullptr;
};

// The west strip ends at x -10, so its mesh ends at -11.5. From x -2 that is 9.5 m, which a radius
// of 11 reaches and 9 doesn't. The outer corner at (-18.5, -18.5) is 9.5 m off on each axis from
// (-28, -28), about 13.4 m in all, so 14 reaches it.
TEST_F(NavMeshQueries, SamplesTheNearestPointInsideASphereOverTheMask) {
    struct Case {
        const char* what;
        Vector3 source;
        float radius;
        int mask;
        bool found;
        Vector3 expected;
    };
    const Case cases[] = {
        {"just above the floor", {-15, 0.5f, 0}, 2, NavMesh::AllAreas, true, {-15, 0, 0}},
        // The floor is eroded by the agent's radius (1.5 m) from every edge.
        {"in the gap, in reach", {-2, 0, -15}, 11, NavMesh::AllAreas, true, {-11.5f, 0, -15}},
        {"in the gap, out of reach", {-2, 0, -15}, 9, NavMesh::AllAreas, false, {}},
        // The nearest point is 13.4 m off: inside the search box of a 10 m radius, not its sphere.
        {"off a corner, box but not sphere", {-28, 0, -28}, 10, NavMesh::AllAreas, false, {}},
        {"off a corner, in the sphere",
         {-28, 0, -28},
         14,
         NavMesh::AllAreas,
         true,
         {-18.5f, 0, -18.5f}},
        {"on the island, area 0 only", {45, 0, 0}, 5, 1 << 0, false, {}},
        {"on the island, area 1", {45, 0, 0}, 5, 1 << 1, true, {45, 0, 0}},
        {"on the island, no area", {45, 0, 0}, 5, 0, false, {}},
        {"not a number", {kNaN, 0, 0}, 5, NavMesh::AllAreas, false, {}},
        {"zero radius", {-15, 0, 0}, 0, NavMesh::AllAreas, false, {}},
        {"negative radius", {-15, 0, 0}, -1, NavMesh::AllAreas, false, {}},
        {"infinite radius", {-15, 0, 0}, kInf, NavMesh::AllAreas, false, {}},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        // Set beforehand so that a query which fails without resetting the hit is caught.
        hit.hit = true;
        EXPECT_EQ(NavMesh::SamplePosition(c.source, c.radius, c.mask, &hit), c.found) << c.what;
        EXPECT_EQ(hit.hit, c.found) << c.what;
        // A wrong outcome is already reported above, and without a hit there is no position to
        // compare.
        if (!c.found || !hit.hit)
            continue;
        EXPECT_NEAR(hit.position.x, c.expected.x, 0.35f) << c.what;
        EXPECT_NEAR(hit.position.y, c.expected.y, 0.15f) << c.what;
        EXPECT_NEAR(hit.position.z, c.expected.z, 0.35f) << c.what;
        EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.source), 1e-4f) << c.what;
        EXPECT_LE(hit.distance, c.radius) << c.what;
    }
    NavMeshHit island;
    // Even when asked for all areas, the hit names only the area it landed on: area 1 gives 1 << 1
    // = 2.
    ASSERT_TRUE(NavMesh::SamplePosition({45, 0, 0}, 5, NavMesh::AllAreas, &island));
    EXPECT_EQ(island.mask, 1 << 1);
}

TEST_F(NavMeshQueries, APathGoesRoundTheGapThroughItsCorners) {
    const Vector3 from(-15, 0, -15), to(15, 0, -15);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    const auto& corners = path.corners();
    // The two ends, and at least one turn at each of the gap's inner corners, (-10, 10) and (10,
    // 10).
    ASSERT_GE(corners.size(), 4u);
    EXPECT_NEAR(glm::distance(corners.front(), from), 0, 0.2f);
    EXPECT_NEAR(glm::distance(corners.back(), to), 0, 0.2f);
    // Lower than any corner of the layout, so the first one replaces it.
    float northmost = -1e9f;
    for (const Vector3& c : corners) {
        // The strips at their full width, so this catches a corner that cuts across the gap, not
        // one that is merely too close to an edge.
        EXPECT_TRUE(OverTheU(c)) << c.x << ", " << c.z;
        northmost = std::max(northmost, c.z);
    }
    // String-pulled round the gap's inner corners, an agent's radius clear of them.
    EXPECT_NEAR(northmost, 11.5f, 0.5f);
}

// The target lies on the island's own mesh, so both ends snap to a polygon and only the search
// between them falls short. The path should stop at the east strip's outer edge, 20 - 1.5 = 18.5,
// level with the target's z of 0.
TEST_F(NavMeshQueries, AnUnreachableTargetGivesAPartialPathToTheNearestReachablePoint) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, -15}, {45, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    ASSERT_FALSE(path.corners().empty());
    const Vector3 end = path.corners().back();
    EXPECT_NEAR(end.x, 18.5f, 0.4f);
    EXPECT_NEAR(end.z, 0, 1.0f);
    for (const Vector3& c : path.corners())
        EXPECT_TRUE(OverTheU(c)) << c.x << ", " << c.z;
}

// Ends are snapped only within 2 m on each axis. The middle of the gap is 11.5 m from the mesh on
// either side and the high end is 30 m above it, so neither finds a polygon.
TEST_F(NavMeshQueries, EndsOffTheMeshOrOutsideTheMaskGiveNoPath) {
    struct Case {
        const char* what;
        Vector3 from, to;
        int mask;
    };
    const Case cases[] = {
        {"start in the gap", {0, 0, -15}, {15, 0, -15}, NavMesh::AllAreas},
        {"end far above", {-15, 0, -15}, {15, 30, -15}, NavMesh::AllAreas},
        {"start not a number", {kNaN, 0, 0}, {15, 0, -15}, NavMesh::AllAreas},
        {"end infinite", {-15, 0, -15}, {kInf, 0, 0}, NavMesh::AllAreas},
        {"the U outside the mask", {-15, 0, -15}, {15, 0, -15}, 1 << 1},
        {"no area", {-15, 0, -15}, {15, 0, -15}, 0},
    };
    NavMeshPath path;
    for (const Case& c : cases) {
        // Fills the path before each case, so that the empty corners below show the failed query
        // cleared it rather than that it was never filled.
        ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, -15}, {-15, 0, 15}, NavMesh::AllAreas, path));
        EXPECT_FALSE(NavMesh::CalculatePath(c.from, c.to, c.mask, path)) << c.what;
        EXPECT_TRUE(path.corners().empty()) << c.what;
        EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid) << c.what;
    }
}

// The long way round comes first, so corners left over from it would make the reused path differ
// from the fresh one.
TEST_F(NavMeshQueries, OnePathObjectServesQueryAfterQuery) {
    NavMeshPath reused, fresh;
    ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, -15}, {15, 0, -15}, NavMesh::AllAreas, reused));
    ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, -15}, {-15, 0, 5}, NavMesh::AllAreas, reused));
    ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, -15}, {-15, 0, 5}, NavMesh::AllAreas, fresh));
    EXPECT_EQ(reused.corners(), fresh.corners());
    // Both points lie on the west strip with nothing between them, so only the two ends remain.
    EXPECT_EQ(reused.corners().size(), 2u);
    // The same point at both ends is still a path.
    ASSERT_TRUE(NavMesh::CalculatePath({-15, 0, 0}, {-15, 0, 0}, NavMesh::AllAreas, reused));
    EXPECT_FALSE(reused.corners().empty());
}

TEST_F(NavMeshQueries, ADisabledSurfaceLeavesNothingToQuery) {
    surface_->SetEnabled(false);
    NavMeshHit hit;
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::SamplePosition({-15, 0, 0}, 5, NavMesh::AllAreas, &hit));
    EXPECT_FALSE(NavMesh::CalculatePath({-15, 0, -15}, {15, 0, -15}, NavMesh::AllAreas, path));
    EXPECT_TRUE(path.corners().empty());
}

TEST(NavMeshWithoutAMesh, QueriesFindNothing) {
    NavMeshHit hit;
    NavMeshPath path;
    // No engine at all, then an engine without a mesh.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 40, NavMesh::AllAreas, &hit));
    // Asked before TestEngine exists, so these calls must cope with no current engine; creating it
    // any earlier would lose that case.
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::AllAreas, path));
    TestEngine test;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 40, NavMesh::AllAreas, &hit));
    // A null hit is allowed at this level and simply finds nothing.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 40, NavMesh::AllAreas, nullptr));
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::AllAreas, path));
    // The state of a new path too, so a failed query can't be told from one never made.
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
}

// The engine must exist first, since without one the surface returns before it logs. Adding the
// component to an active object enables it at once, so the error arrives while the log is
// captured.
TEST(NavMeshWithoutAMesh, ASurfaceWithoutDataLogsAnError) {
    TestEngine test;
    LogCapture log;
    Log::SetTerminalOutput(false);
    GameObject::Create("Navigation")->AddComponent<NavMeshSurface>();
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "no navigation mesh data"));
    NavMeshHit hit;
    // The surface is enabled but added no mesh, so the query has nothing to search.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 40, NavMesh::AllAreas, &hit));
}

}  // namespace
}  // namespace engine
