#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

class PhysicsSceneDataTest : public ::testing::Test {
  protected:
    PhysicsSceneDataTest()
        : test_engine(TestEngineOptions{TestEngine::DefaultAssetsRoot() / "test" / "physics",
                                        "project.json"}) {}
    // Loading and the first step must log no warning or error, so a misspelt field or a bad shape
    // that is only logged fails here, before the tests look at values.
    void SetUp() override {
        LogCapture log;
        ASSERT_TRUE(test_engine.LoadScene("PhysicsScene"));
        test_engine.Step(1, 0.02f);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    }
    // Tests use the result without a null check, so the names they pass must exist in the scene.
    GameObject* Find(const char* name) { return test_engine.world().FindByName(name); }
    TestEngine test_engine;
};

TEST_F(PhysicsSceneDataTest, FieldsComeFromTheScene) {
    auto* rb = Find("Crate")->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 20);
    EXPECT_FLOAT_EQ(rb->drag, 0.1f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.5f);
    EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::Interpolate);
    EXPECT_TRUE(rb->CenterOfMassSet());
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, -0.2f, 0));
    EXPECT_EQ(Find("Crate")->GetComponent<BoxCollider>()->center, Vector3(0, 0.5f, 0));
    EXPECT_TRUE(Find("Zone")->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(Find("Road")->GetComponent<MeshCollider>()->triangles.size(), 6u);
    EXPECT_FLOAT_EQ(Find("Post")->GetComponent<CapsuleCollider>()->radius, 0.3f);
    EXPECT_FLOAT_EQ(Find("Ghost")->GetComponent<SphereCollider>()->radius, 0.25f);

    auto* wheel = Find("Wheel")->GetComponent<WheelCollider>();
    EXPECT_FLOAT_EQ(wheel->radius, 0.4f);
    EXPECT_FLOAT_EQ(wheel->mass, 30);
    EXPECT_FLOAT_EQ(wheel->suspensionDistance, 0.25f);
    EXPECT_FLOAT_EQ(wheel->forceAppPointDistance, 0.1f);
    EXPECT_FLOAT_EQ(wheel->motorTorque, 12.5f);
    EXPECT_FLOAT_EQ(wheel->brakeTorque, 100);
    EXPECT_FLOAT_EQ(wheel->steerAngle, -10);
    EXPECT_FLOAT_EQ(wheel->suspensionSpring.spring, 50000);
    EXPECT_FLOAT_EQ(wheel->suspensionSpring.targetPosition, 0.4f);
    EXPECT_FLOAT_EQ(wheel->forwardFriction.asymptoteValue, 0.6f);
    EXPECT_FLOAT_EQ(wheel->sidewaysFriction.stiffness, 1.2f);
    EXPECT_FLOAT_EQ(wheel->sidewaysFriction.extremumSlip, 0.2f) << "unlisted fields keep defaults";
    EXPECT_EQ(wheel->AttachedRigidbody(), Find("Cart")->GetComponent<Rigidbody>());
}

TEST_F(PhysicsSceneDataTest, SceneSimulatesWithItsLayerMatrix) {
    test_engine.StepSeconds(3, 0.02f);
    // The crate rests on the mesh road: its box sits half a metre above its origin.
    EXPECT_NEAR(Find("Crate")->transform()->position().y, 0.0f, 0.03f);
    // Free fall for 3 s covers about 44 m, so a Ghost that passes through the road is far below
    // -5.
    EXPECT_LT(Find("Ghost")->transform()->position().y, -5.0f) << "Ghost doesn't touch Default";
    RaycastHit hit;
    // Cast straight down from y 5 above the post, so the hit point gives the height of its top, 2.
    ASSERT_TRUE(Physics::Raycast(Vector3(-3, 5, 0), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Post");
    EXPECT_NEAR(hit.point.y, 2.0f, 0.01f);
}

}  // namespace
}  // namespace engine
