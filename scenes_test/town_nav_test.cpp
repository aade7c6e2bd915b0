/*
 * Checks the town's stored navigation mesh from two sides. One test bakes the scene again and
 * compares the result with the file in the assets folder. The other loads the town, asks for paths
 * between points on the road grid and casts rays down along each path to see that asphalt lies
 * beneath it. The second test relies on the stored mesh, so when both fail the stale file is the
 * first thing to rule out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/files.h"
#include "platform/data/testing.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "tools/nav_baker/nav_baker.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

using engine::NavMesh;
using engine::Vector3;
using G = TownGrid;

TEST(TownNavMesh, TheCommittedMeshIsAFreshBakeOfTheTown) {
    const std::filesystem::path root = engine::TestEngine::DefaultAssetsRoot();
    std::string baked, error;
    // Output is silenced for the bake alone and restored before the assertion, because a failed
    // ASSERT returns at once and would leave it off for later tests.
    engine::Log::SetTerminalOutput(false);
    const bool ok = BakeSceneNavMesh(root, "Town", &baked, &error);
    engine::Log::SetTerminalOutput(true);
    ASSERT_TRUE(ok) << error;
    const std::optional<std::string> committed =
        engine::ReadFileBytes(root / NavMeshFileFor("Town"));
    ASSERT_TRUE(committed.has_value());
    // Compared byte for byte, so the baker has to give the same output for the same scene.
    // EXPECT_TRUE keeps a mismatch down to the short hint, where EXPECT_EQ would print both binary
    // files.
    EXPECT_TRUE(*committed == baked) << NavMeshFileFor("Town") << " is out of date: run nav_baker";
}

// The name of the Road-layer collider straight under a point.
std::string SurfaceUnder(Vector3 p, int road) {
    engine::RaycastHit hit;
    // A miss reads as "nothing", so a gap in the road fails the comparison with "Asphalt" just as
    // a wrong surface does.
    if (!engine::Physics::Raycast(p + Vector3(0, 50, 0), {0, -1, 0}, hit, 100, road,
                                  engine::QueryTriggerInteraction::Ignore))
        return "nothing";
    return hit.collider->gameObject()->name();
}

TEST(TownNavMesh, ARouteBetweenRoadPointsKeepsToTheRoads) {
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    ASSERT_TRUE(test.LoadScene("Town"));
    test.Step();
    const int road = 1 << test.project().NameToLayer("Road");
    // The first and last road lines. There is one line more than there are blocks, which makes
    // kBlocks a valid index.
    const float a = static_cast<float>(G::RoadLine(0)),
                z = static_cast<float>(G::RoadLine(G::kBlocks));
    struct Case {
        const char* what;
        Vector3 from, to;
    };
    const Vector3 truck(static_cast<float>(TownLayout::TruckStart().x), 0.15f,
                        static_cast<float>(TownLayout::TruckStart().z));
    const Case cases[] = {
        {"corner to corner", {a, 0.5f, a}, {z, 0.5f, z}},
        {"truck to the far west road", truck, {a, 0.5f, static_cast<float>(G::BlockCentre(4))}},
        {"between two streets, from mid-block to mid-block",
         {static_cast<float>(G::BlockCentre(1)), 0.5f, static_cast<float>(G::RoadLine(1))},
         {static_cast<float>(G::BlockCentre(3)), 0.5f, static_cast<float>(G::RoadLine(4))}},
    };
    engine::NavMeshPath path;
    for (const Case& c : cases) {
        engine::NavMeshHit from, to;
        // The points asked for need not lie on the mesh. Each is moved to a mesh point within 40
        // units, and the path's end is compared with that point, not with the original.
        ASSERT_TRUE(NavMesh::SamplePosition(c.from, 40, NavMesh::AllAreas, &from)) << c.what;
        ASSERT_TRUE(NavMesh::SamplePosition(c.to, 40, NavMesh::AllAreas, &to)) << c.what;
        ASSERT_TRUE(NavMesh::CalculatePath(from.position, to.position, NavMesh::AllAreas, path))
            << c.what;
        // A path can be found and still stop short of its goal, so the status is checked apart
        // from the return value.
        EXPECT_EQ(path.status(), engine::NavMeshPathStatus::PathComplete) << c.what;
        const auto& corners = path.corners();
        ASSERT_GE(corners.size(), 2u) << c.what;
        EXPECT_LT(glm::distance(corners.back(), to.position), 0.1f) << c.what;
        // The corners and every point between them lie over the asphalt, never a block.
        for (size_t i = 0; i < corners.size(); ++i) {
            EXPECT_EQ(SurfaceUnder(corners[i], road), "Asphalt") << c.what << " corner " << i;
            if (i == 0)
                continue;
            const float length = glm::distance(corners[i - 1], corners[i]);
            // Two good corners could still be joined by a leg that cuts across a block. Samples
            // run from 1 up to but not including the length: a leg of 3.5 is tested at 1, 2 and 3,
            // and one of length 1 or less has no samples and no division by zero.
            for (float s = 1; s < length; s += 1)
                EXPECT_EQ(SurfaceUnder(glm::mix(corners[i - 1], corners[i], s / length), road),
                          "Asphalt")
                    << c.what << " between corners " << i - 1 << " and " << i;
        }
    }
}

}  // namespace
}  // namespace game
