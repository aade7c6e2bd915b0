#include "platform/traffic/traffic_component.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/traffic/lane_graph.h"

namespace engine {
namespace {

constexpr float kDt = 0.02f;

// The ring's centre as the cars show it: every car lies within the despawn radius of it.
class TrafficComponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetTerminalOutput(false);
        Ref<LaneGraph> graph = test.assets().Load<LaneGraph>("scenes/TownLanes.json");
        ASSERT_TRUE(graph);
        // Two opposite corners of the town's roads.
        low = high = graph->lanes.front().points.front();
        // Componentwise min and max give a bounding box, so low and high need not lie on a lane.
        for (const TrafficLane& lane : graph->lanes)
            for (const Vector3& p : lane.points) {
                low = glm::min(low, p);
                high = glm::max(high, p);
            }
        traffic = GameObject::Create("Traffic")->AddComponent<TrafficComponent>();
        traffic->laneGraph = graph;
        traffic->spawnMinRadius = 10;
        traffic->spawnMaxRadius = 60;
        traffic->despawnRadius = 80;
        // Beyond 4 * 80 = 320 m the rings around low and high cannot overlap, so cars left at the
        // old corner cannot pass for cars at the new one.
        ASSERT_GT(glm::distance(low, high), 4 * traffic->despawnRadius);
    }

    // At p, looking towards the middle of the town, where new cars appear.
    void Place(Transform* t, Vector3 p) {
        t->SetPositionAndRotation(p, math::LookRotation((low + high) * 0.5f - p));
    }

    Camera* MainCameraAt(Vector3 p) {
        Camera* camera = GameObject::Create("Camera")->AddComponent<Camera>();
        camera->gameObject()->SetTag("MainCamera");
        Place(camera->transform(), p);
        return camera;
    }

    // The cars after some seconds, all within the despawn radius of `centre`.
    void ExpectRingAround(Vector3 centre) {
        test.StepSeconds(8, kDt);
        const TrafficSimulation* sim = traffic->simulation();
        ASSERT_NE(sim, nullptr);
        // Without this check an empty list would pass the loop below.
        ASSERT_FALSE(sim->cars().empty());
        // The extra metre allows for cars that move after the simulation has removed those out of
        // range.
        for (const TrafficCar& car : sim->cars())
            EXPECT_LE(glm::distance(sim->Pose(car).position, centre), traffic->despawnRadius + 1);
    }

    TestEngine test;
    TrafficComponent* traffic = nullptr;
    Vector3 low{0}, high{0};
};

TEST_F(TrafficComponentTest, WithoutAPlayerTheRingFollowsTheMainCamera) {
    Camera* camera = MainCameraAt(low);
    ExpectRingAround(low);
    Place(camera->transform(), high);
    ExpectRingAround(high);
}

TEST_F(TrafficComponentTest, ThePlayerHoldsTheRingAndACameraTakesOverWhenItIsGone) {
    MainCameraAt(low);
    GameObject* player = GameObject::Create("Player");
    Place(player->transform(), high);
    traffic->player = player->transform();
    ExpectRingAround(high);
    Destroy(player);
    ExpectRingAround(low);
}

TEST_F(TrafficComponentTest, NoPlayerAndNoCameraMakesNoCars) {
    test.StepSeconds(2, kDt);
    // The simulation must exist even with nothing to follow; its empty list then shows that no car
    // was placed.
    ASSERT_NE(traffic->simulation(), nullptr);
    EXPECT_TRUE(traffic->simulation()->cars().empty());
}

}  // namespace
}  // namespace engine
