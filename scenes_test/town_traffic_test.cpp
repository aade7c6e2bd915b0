/*
 * Loads the Town scene and checks its traffic: which transform the component follows, where the
 * lanes run, and whether the cars on the road are solid, complete and within their budget. The
 * fixture loads the scene and finds the component but runs no frame, so each test steps the world
 * itself before it looks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/data/testing.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/traffic/lane_graph.h"
#include "platform/traffic/traffic_component.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

class TownTrafficTest : public ::testing::Test {
  protected:
    // Both checks are fatal, so a missing scene or component ends the test before its body can use
    // a null traffic.
    void SetUp() override {
        ASSERT_TRUE(test.LoadScene("Town"));
        traffic = engine::FindFirstObjectOfType<engine::TrafficComponent>();
        ASSERT_NE(traffic, nullptr);
    }
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::TrafficComponent* traffic = nullptr;
};

TEST_F(TownTrafficTest, FollowsTheSpawnedTruck) {
    test.Step();
    engine::GameObject* player = engine::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(traffic->player.get(), player->transform());
}

TEST_F(TownTrafficTest, EveryLaneLiesOnTheAsphalt) {
    test.Step();
    // The ray cast takes a bit mask, so the layer's number becomes one set bit and other layers
    // can't answer for the ground.
    const int road = 1 << test.project().NameToLayer("Road");
    int misses = 0;
    // Each segment is sampled at both ends and the middle, on two sides: six rays. A lane with
    // fewer than two points has no segment and adds none.
    for (const engine::TrafficLane& lane : traffic->laneGraph->lanes)
        for (size_t k = 0; k + 1 < lane.points.size(); ++k)
            for (float t : {0.0f, 0.5f, 1.0f}) {
                const engine::Vector3 p = glm::mix(lane.points[k], lane.points[k + 1], t);
                // A car's width either side of the lane's line.
                const engine::Vector3 d = glm::normalize(lane.points[k + 1] - lane.points[k]);
                for (float side : {-0.9f, 0.9f}) {
                    // (d.z, 0, -d.x) is the lane's direction turned a quarter in the ground plane:
                    // (0, 0, 1) gives (1, 0, 0). Starting 0.6 up with a reach of 1, the ray finds
                    // ground from 0.6 above the lane to 0.4 below it.
                    const engine::Vector3 from =
                        p + engine::Vector3(d.z, 0, -d.x) * side + engine::Vector3(0, 0.6f, 0);
                    engine::RaycastHit hit;
                    if (!engine::Physics::Raycast(from, {0, -1, 0}, hit, 1, road) ||
                        hit.collider->gameObject()->name() != "Asphalt")
                        ++misses;
                }
            }
    EXPECT_EQ(misses, 0);
}

TEST_F(TownTrafficTest, CarsDriveAroundTheTruckAsSolidBodiesWithinTheBudget) {
    test.StepSeconds(5);
    const engine::TrafficSimulation* sim = traffic->simulation();
    ASSERT_NE(sim, nullptr);
    EXPECT_GE(sim->cars().size(), 20u);
    EXPECT_LE(sim->cars().size(), static_cast<size_t>(traffic->maxCars));
    EXPECT_EQ(traffic->carObjectCount(), sim->cars().size());
    const int layer = test.project().NameToLayer("Traffic");
    // Fatal, because a negative layer number would make the collision check below meaningless.
    ASSERT_GE(layer, 0);
    const int vehicle = test.project().NameToLayer("Vehicle");
    EXPECT_TRUE(test.project().LayersCollide(layer, vehicle));
    size_t cars = 0;
    for (engine::Transform* child : traffic->transform()->children()) {
        engine::GameObject* car = child->gameObject();
        EXPECT_EQ(car->layer(), layer);
        engine::Rigidbody* body = car->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_NE(car->GetComponent<engine::Collider>(), nullptr);
        // One object, drawn by one mesh with a sub-mesh per material, as wide and long as the
        // body the truck bumps into.
        EXPECT_EQ(child->childCount(), 0u);
        auto* filter = car->GetComponent<engine::MeshFilter>();
        auto* renderer = car->GetComponent<engine::Renderer>();
        ASSERT_TRUE(filter && filter->sharedMesh && renderer);
        EXPECT_EQ(static_cast<size_t>(filter->sharedMesh->subMeshCount()),
                  renderer->sharedMaterials().size());
        auto* box = car->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        // Width and length are compared in the mesh's and the box's own units; the height is left
        // free.
        const engine::Vector3 drawn = filter->sharedMesh->bounds().size();
        EXPECT_NEAR(drawn.x, box->size.x, 0.05f);
        EXPECT_NEAR(drawn.z, box->size.z, 0.05f);
        ++cars;
    }
    // A child that belongs to no simulated car, or a car without its child, makes the two counts
    // differ.
    EXPECT_EQ(cars, sim->cars().size());
}

}  // namespace
}  // namespace game
