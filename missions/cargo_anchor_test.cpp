#include "missions/cargo_anchor.h"

#include <gtest/gtest.h>

#include "missions/mission_test_support.h"
#include "platform/core/math.h"

namespace game {
namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;

class CargoAnchorTest : public mission_test::MissionTest {
  protected:
    void SetUp() override {
        MissionTest::SetUp();
        truck = MakeTruck({3, 1, 4});
        truck->transform()->SetRotation(math::Euler(0, 90, 0));
        anchor = truck->GetComponentInChildren<CargoAnchor>();
    }
    static void ExpectNear(Vector3 a, Vector3 b, const char* what) {
        EXPECT_LT(glm::distance(a, b), 1e-4f) << what << ": " << a.x << ", " << a.y << ", " << a.z;
    }

    GameObject* truck = nullptr;
    CargoAnchor* anchor = nullptr;
};

TEST_F(CargoAnchorTest, TheCargoKeepsItsTemplatePoseUnderTheAnchorWithAKinematicBody) {
    GameObject* cargo = anchor->Mount(crate);
    ASSERT_NE(cargo, nullptr);
    EXPECT_TRUE(anchor->HasCargo());
    EXPECT_EQ(cargo->transform()->parent(), anchor->transform());
    ExpectNear(cargo->transform()->LocalPosition(), {0, 0.5f, 0.25f}, "local position");
    EXPECT_LT(math::Angle(cargo->transform()->LocalRotation(), math::Euler(0, 30, 0)), 0.01f);
    ExpectNear(cargo->transform()->LocalScale(), {1, 1.5f, 1}, "local scale");
    auto* body = cargo->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
}

// One row: the anchor's settings first, then the local pose the crate must end up with under it.
struct OffsetCase {
    const char* what;
    bool use_template;
    Vector3 position_offset;
    Vector3 euler_offset;
    Vector3 local_position;
    Quaternion local_rotation;
    Vector3 local_scale;
};

TEST_F(CargoAnchorTest, ResetsAndOffsetsApplyInTheAnchorsFrame) {
    const Quaternion turned = math::Euler(0, 30, 0);
    const OffsetCase cases[] = {
        {"reset, no offsets", false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, math::Identity(), {1, 1, 1}},
        {"an offset below the threshold",
         false,
         {3e-6f, 0, 0},
         {0, 0, 3e-6f},
         {0, 0, 0},
         math::Identity(),
         {1, 1, 1}},
        {"raised half a metre",
         false,
         {0, 0.5f, 0},
         {0, 0, 0},
         {0, 0.5f, 0},
         math::Identity(),
         {1, 1, 1}},
        {"on top of the template's pose",
         true,
         {0, 0.5f, 0},
         {0, 0, 0},
         {0, 1, 0.25f},
         turned,
         {1, 1.5f, 1}},
        {"a quarter turn about its own axis after the template's",
         true,
         {0, 0, 0},
         {0, 90, 0},
         {0, 0.5f, 0.25f},
         turned * math::Euler(0, 90, 0),
         {1, 1.5f, 1}},
        {"a tilt after the template's turn",
         true,
         {0, 0, 0},
         {20, 0, 0},
         {0, 0.5f, 0.25f},
         turned * math::Euler(20, 0, 0),
         {1, 1.5f, 1}},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        anchor->usePrefabLocalTransform = c.use_template;
        anchor->localPositionOffset = c.position_offset;
        anchor->localEulerOffset = c.euler_offset;
        GameObject* cargo = anchor->Mount(crate);
        ASSERT_NE(cargo, nullptr);
        ExpectNear(cargo->transform()->LocalPosition(), c.local_position, "local position");
        EXPECT_LT(math::Angle(cargo->transform()->LocalRotation(), c.local_rotation), 0.01f);
        ExpectNear(cargo->transform()->LocalScale(), c.local_scale, "local scale");
        anchor->Unmount();
        EXPECT_FALSE(anchor->HasCargo());
        EXPECT_FALSE(cargo->alive());
    }
}

// The template has a pose of its own, so the crate matches the anchor in world space only if that
// pose is really reset.
TEST_F(CargoAnchorTest, WithoutResetAndOffsetsTheCargoSitsExactlyAtTheAnchor) {
    anchor->usePrefabLocalTransform = false;
    GameObject* cargo = anchor->Mount(crate);
    ExpectNear(cargo->transform()->position(), anchor->transform()->position(), "world position");
    EXPECT_LT(math::Angle(cargo->transform()->rotation(), anchor->transform()->rotation()), 0.01f);
}

TEST_F(CargoAnchorTest, RefusalsAreWarningsAndTheHeldCargoIsKept) {
    engine::LogCapture log;
    EXPECT_EQ(anchor->Mount(nullptr), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[CargoAnchor] Mount gagal: prefab null."));
    GameObject* first = anchor->Mount(crate);
    EXPECT_EQ(anchor->Mount(crate), first);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[CargoAnchor] Mount gagal: anchor sudah terisi."));
    EXPECT_EQ(anchor->transform()->ChildCount(), 1u) << "no second copy";
    anchor->Unmount();
    anchor->Unmount();  // empty: nothing happens
    EXPECT_FALSE(anchor->HasCargo());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(CargoAnchorTest, InFreeModeTheCargoStaysBehindAndStillCounts) {
    anchor->parentAndKinematic = false;
    // A large offset, so that the position check below would clearly fail if free mode applied it.
    anchor->localPositionOffset = {0, 5, 0};
    GameObject* cargo = anchor->Mount(crate);
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->transform()->parent(), nullptr);
    ExpectNear(cargo->transform()->position(), anchor->transform()->position(),
               "at the anchor, offsets left out");
    EXPECT_FALSE(cargo->GetComponent<engine::Rigidbody>()->isKinematic);
    const Vector3 dropped = cargo->transform()->position();
    // Keeps the crate from falling while the truck drives away.
    cargo->GetComponent<engine::Rigidbody>()->useGravity = false;
    Drive(truck, 1);
    EXPECT_GT(glm::distance(truck->transform()->position(), dropped), 5.0f);
    EXPECT_TRUE(anchor->HasCargo()) << "held while the object exists, wherever it is";
    // Destroyed directly rather than through Unmount: the anchor must notice by itself that its
    // cargo is gone.
    engine::Destroy(cargo);
    EXPECT_FALSE(anchor->HasCargo());
}

TEST_F(CargoAnchorTest, MountedCargoRidesWithTheMovingTruck) {
    GameObject* cargo = anchor->Mount(crate);
    const Vector3 local = truck->transform()->InverseTransformPoint(cargo->transform()->position());
    auto* body = truck->GetComponent<engine::Rigidbody>();
    body->SetVelocity({0, 0, 8});
    body->SetAngularVelocity({0, 0.8f, 0});
    test.StepSeconds(2, engine::Time::FixedDeltaTime());
    EXPECT_GT(glm::distance(truck->transform()->position(), Vector3(3, 1, 4)), 5.0f);
    ExpectNear(truck->transform()->InverseTransformPoint(cargo->transform()->position()), local,
               "cargo in the truck's frame");
    // Its body follows too, at most one step behind.
    auto* cargo_body = cargo->GetComponent<engine::Rigidbody>();
    EXPECT_LT(glm::distance(cargo_body->position(), cargo->transform()->position()),
              8 * engine::Time::FixedDeltaTime() * 1.5f);
}

}  // namespace
}  // namespace game
