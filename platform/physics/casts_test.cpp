#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

using physics_test::MakeBox;
using physics_test::MakeStaticBox;

class CastsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ground = MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(50, 1, 50));
        wall = MakeStaticBox(Vector3(5, 1, 0), Vector3(1, 2, 4), Quaternion(1, 0, 0, 0), "Wall");
        wall->SetLayer(9);
        zone = MakeStaticBox(Vector3(0, 1, 5), Vector3(2, 2, 2), Quaternion(1, 0, 0, 0), "Zone");
        zone->GetComponent<BoxCollider>()->isTrigger = true;
    }
    Engine engine;
    GameObject* ground = nullptr;
    GameObject* wall = nullptr;
    GameObject* zone = nullptr;
};

TEST_F(CastsTest, RaycastFindsTheClosestHit) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 0), Vector3(0, -1, 0), hit));
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.collider, ground->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The direction has length 2, yet the distance must come out in world units: 4.5, not 2.25.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3(2, 0, 0), hit));
    EXPECT_EQ(hit.collider->gameObject(), wall);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
}

TEST_F(CastsTest, RaycastTableOfMasksDistancesAndTriggers) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        float max_distance;
        int mask;
        QueryTriggerInteraction triggers;
        const char* expected;  // object name, or nullptr for no hit
    };
    // The ground is 10 below the first origin, so a length of 9.5 falls short. ~(1 << 9) drops
    // just the wall's layer, and at y = 1 nothing else lies in the ray's way. A zero direction or
    // a NaN origin must count as a miss, and an infinite length must still find the ground.
    const Case cases[] = {
        {"too short",
         {0, 10, 0},
         {0, -1, 0},
         9.5f,
         -1,
         QueryTriggerInteraction::UseGlobal,
         nullptr},
        {"mask without the wall",
         {0, 1, 0},
         {1, 0, 0},
         100,
         ~(1 << 9),
         QueryTriggerInteraction::UseGlobal,
         nullptr},
        {"mask with only the wall",
         {0, 1, 0},
         {1, 0, 0},
         100,
         1 << 9,
         QueryTriggerInteraction::UseGlobal,
         "Wall"},
        {"trigger ignored by default",
         {0, 1, 0},
         {0, 0, 1},
         100,
         -1,
         QueryTriggerInteraction::UseGlobal,
         nullptr},
        {"trigger when asked",
         {0, 1, 0},
         {0, 0, 1},
         100,
         -1,
         QueryTriggerInteraction::Collide,
         "Zone"},
        {"zero direction",
         {0, 10, 0},
         {0, 0, 0},
         100,
         -1,
         QueryTriggerInteraction::UseGlobal,
         nullptr},
        {"infinite length",
         {0, 1000, 0},
         {0, -1, 0},
         Physics::kInfinity,
         -1,
         QueryTriggerInteraction::UseGlobal,
         "Ground"},
        {"non-finite origin",
         {NAN, 10, 0},
         {0, -1, 0},
         100,
         -1,
         QueryTriggerInteraction::UseGlobal,
         nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool found =
            Physics::Raycast(c.origin, c.direction, hit, c.max_distance, c.mask, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(found) << c.name;
        } else {
            // Stops the test on a miss, so that the collider is not read from an unfilled hit.
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(hit.collider->gameObject()->name(), c.expected) << c.name;
        }
    }
}

TEST_F(CastsTest, RaycastReportsTheBodyOfACompoundChild) {
    GameObject* box = MakeBox(Vector3(-5, 3, 0));
    box->GetComponent<Rigidbody>()->useGravity = false;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(-5, 10, 0), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.rigidbody, box->GetComponent<Rigidbody>());
    // The unit box is centred at y = 3, so its top is at 3.5 and the ray travels 10 - 3.5.
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
}

TEST_F(CastsTest, SphereCastIgnoresCollidersItStartsIn) {
    GameObject* start_box =
        MakeStaticBox(Vector3(0, 1, 0), Vector3(1), Quaternion(1, 0, 0, 0), "Start");
    RaycastHit hit;
    // The wall's face is at 4.5 and the radius is 0.5, so the centre travels 4. The sphere's
    // lowest point is at y = 0.5, clear of the ground.
    ASSERT_TRUE(Physics::SphereCast(Vector3(0, 1, 0), 0.5f, Vector3(1, 0, 0), hit, 100));
    EXPECT_EQ(hit.collider->gameObject(), wall) << "not the box it starts in, nor the ground";
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f) << "centre travel until the sphere touches";
    EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.01f);
    // A limit of 3 ends before the 4 needed to touch the wall.
    EXPECT_FALSE(Physics::SphereCast(Vector3(0, 1, 0), 0.5f, Vector3(1, 0, 0), hit, 3.0f));
    EXPECT_FALSE(
        Physics::SphereCast(Vector3(0, 1, 0), 0.5f, Vector3(1, 0, 0), hit, 100, ~(1 << 9)));
    (void)start_box;
}

TEST_F(CastsTest, OverlapSphereListsEachColliderOnce) {
    GameObject* body = MakeBox(Vector3(0, 3, 0), Vector3(1), 1, "Body");
    body->GetComponent<Rigidbody>()->useGravity = false;
    GameObject* part = engine.world().CreateObject("Part", body->transform());
    part->transform()->SetLocalPosition(Vector3(0, 1, 0));
    part->AddComponent<SphereCollider>();
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found)
            out.push_back(c->gameObject()->name());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 3.5f, 0), 1.0f)),
              (std::vector<std::string>{"Body", "Part"}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 0.5f, 0), 0.6f)),
              (std::vector<std::string>{"Ground"}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 1, 5), 0.5f)), std::vector<std::string>{});
    EXPECT_EQ(
        names(Physics::OverlapSphere(Vector3(0, 1, 5), 0.5f, -1, QueryTriggerInteraction::Collide)),
        (std::vector<std::string>{"Zone"}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 3.5f, 0), 1.0f, 0)),
              std::vector<std::string>{});
}

TEST_F(CastsTest, MeshColliderFromCodeIsHitAndCarriesBoxes) {
    GameObject* road = GameObject::Create("Road");
    road->transform()->SetPosition(Vector3(0, 2, 20));
    auto* mesh = road->AddComponent<MeshCollider>();
    mesh->SetTriangles({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 10, 21), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    GameObject* box = MakeBox(Vector3(0, 4, 20));
    engine.RunFrames(100, 0.02f);
    EXPECT_NEAR(box->transform()->position().y, 2.5f, 0.03f);
}

TEST_F(CastsTest, MeshColliderWithABadIndexIsLeftOutWithAnError) {
    GameObject* road = GameObject::Create("Road");
    auto* mesh = road->AddComponent<MeshCollider>();
    mesh->SetTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
    LogCapture log;
    Log::SetTerminalOutput(false);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vector3(0.2f, 5, 0.2f), Vector3(0, -1, 0), hit));
    Log::SetTerminalOutput(true);
    EXPECT_EQ(hit.collider->gameObject(), ground);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "out of range"));
    EXPECT_FALSE(mesh->InWorld());
}

// Uses no fixture, so there is no Engine: queries must return empty results rather than fail.
TEST(CastsWithoutEngineTest, QueriesFindNothing) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vector3(0), Vector3(0, -1, 0), hit));
    EXPECT_TRUE(Physics::OverlapSphere(Vector3(0), 10).empty());
}

}  // namespace
}  // namespace engine
