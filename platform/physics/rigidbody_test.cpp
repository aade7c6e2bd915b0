#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/time.h"

namespace engine {
namespace {

using physics_test::MakeBox;
using physics_test::MakeStaticBox;

// A frame of this length advances physics by one step in these tests, so 150 frames are 3 s;
// frames of 0.01 s give one step for two frames.
constexpr float kStep = 0.02f;

// Writes down the pose it sees in FixedUpdate and in Update.
class PoseProbe : public Component {
  public:
    // Poses seen in FixedUpdate and in Update are kept apart because an interpolated body shows
    // different values in the two.
    std::vector<float> fixed_x;
    std::vector<float> frame_x;
    void FixedUpdate() override { fixed_x.push_back(transform()->position().x); }
    void Update() override { frame_x.push_back(transform()->position().x); }
};

// GoogleTest builds a new fixture for each test, so bodies and engine time start afresh.
class RigidbodyTest : public ::testing::Test {
  protected:
    Engine engine;
    // Declared after engine because members are initialised in declaration order and this
    // reference comes out of the engine.
    PhysicsWorld& physics = engine.GetService<PhysicsWorld>();
};

TEST_F(RigidbodyTest, FallingBoxLandsAndRests) {
    // A ground box 1 thick centred at -0.5 has its top at y 0, so a box of height 1 rests with its
    // centre at 0.5.
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* box = MakeBox(Vector3(0, 4, 0));
    // Falling 3.5 m takes about 0.85 s, which leaves some two seconds of the 3 s for the box to
    // settle.
    engine.RunFrames(150, kStep);
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(rb->velocity()), 0.01f);
    EXPECT_NEAR(box->transform()->position().x, 0.0f, 0.01f);
}

TEST_F(RigidbodyTest, RestingBoxSleepsAndWakesWhenItsSupportGoesOrAForceComes) {
    GameObject* ground = MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    // The shelf's top is at 1.5 + 0.5 = 2, so the second box, centred at 2.5, starts already
    // resting on it.
    GameObject* shelf = MakeStaticBox(Vector3(5, 1.5f, 0), Vector3(2, 1, 2));
    GameObject* box = MakeBox(Vector3(0, 0.5f, 0));
    GameObject* top = MakeBox(Vector3(5, 2.5f, 0));
    auto* rb = box->GetComponent<Rigidbody>();
    auto* top_rb = top->GetComponent<Rigidbody>();
    engine.RunFrames(200, kStep);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_TRUE(top_rb->IsSleeping());
    // One body is woken by a call on itself, the other only by losing its support; nothing calls
    // into top_rb.
    rb->AddForce(Vector3(0, 0, 100), ForceMode::Impulse);
    Destroy(shelf);
    // One second is enough for the upper box to fall the 2 m from 2.5 to 0.5, which takes about
    // 0.64 s.
    engine.RunFrames(50, kStep);
    EXPECT_GT(box->transform()->position().z, 10.0f);
    EXPECT_NEAR(top->transform()->position().y, 0.5f, 0.05f) << "fell to the ground";
    (void)ground;
}

// Sleeping would be wrong for these bodies although they stand still: the truck is left to stand
// on its wheels and nothing moves the kinematic box.
TEST_F(RigidbodyTest, BodiesWithWheelsAndKinematicBodiesNeverSleep) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(40, 1, 40));
    physics_test::TestTruck truck = physics_test::MakeTestTruck(Vector3(0, 0.7f, 0));
    GameObject* k = MakeBox(Vector3(10, 3, 0));
    k->GetComponent<Rigidbody>()->isKinematic = true;
    // Six seconds is longer than the four after which the plain boxes in the test above are
    // asleep.
    engine.RunFrames(300, kStep);
    EXPECT_FALSE(truck.body->IsSleeping());
    EXPECT_FALSE(k->GetComponent<Rigidbody>()->IsSleeping());
}

TEST_F(RigidbodyTest, ChildCollidersFormOneBodyWithTheCentreOfMassBetweenThem) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* root = GameObject::Create("Dumbbell");
    root->transform()->SetPosition(Vector3(0, 3, 0));
    auto* rb = root->AddComponent<Rigidbody>();
    rb->mass = 10;
    for (float x : {-1.0f, 1.0f}) {
        GameObject* end = engine.world().CreateObject("End", root->transform());
        end->transform()->SetLocalPosition(Vector3(x, 0, 0));
        end->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    engine.RunFrames(150, kStep);
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-4f);
    EXPECT_NEAR(root->transform()->position().y, 0.5f, 0.02f) << "both spheres rest on the ground";
    EXPECT_NEAR(root->transform()->EulerAngles().z, 0.0f, 0.5f);
    for (Collider* c : root->GetComponentsInChildren<Collider>())
        EXPECT_EQ(c->AttachedRigidbody(), rb);
}

TEST_F(RigidbodyTest, ExplicitCentreOfMassStaysWhenCollidersChange) {
    GameObject* go = MakeBox(Vector3(0, 10, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetCenterOfMass(Vector3(0, -0.4f, 0));
    engine.Frame(kStep);
    EXPECT_NEAR(rb->WorldCenterOfMass().y, 9.6f, 1e-4f);
    GameObject* extra = engine.world().CreateObject("Extra", go->transform());
    extra->transform()->SetLocalPosition(Vector3(0, 2, 0));
    extra->AddComponent<BoxCollider>();
    engine.Frame(kStep);
    EXPECT_NEAR(rb->centerOfMass().y, -0.4f, 1e-6f);
    EXPECT_NEAR(rb->WorldCenterOfMass().y, 9.6f, 1e-4f);
    EXPECT_NEAR(go->transform()->position().y, 10.0f, 1e-4f) << "a rebuild does not move the body";
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
    struct Case {
        ForceMode mode;
        float expected_dv;  // after one step, mass 2, input 10
    };
    // With mass 2, input 10 and a step of 0.02 s the four changes are 0.1, 0.2, 5 and 10 m/s: only
    // Force and Impulse divide by mass, only Force and Acceleration multiply by the step.
    const Case cases[] = {{ForceMode::Force, 10.0f / 2 * kStep},
                          {ForceMode::Acceleration, 10.0f * kStep},
                          {ForceMode::Impulse, 10.0f / 2},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        // Each mode gets a new body, so speed left by the case before can't add to the result.
        GameObject* go = MakeBox(Vector3(0, 50, 0), Vector3(1), 2);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->useGravity = false;
        // Lets the body be built before the force is added, so the next frame measures the force
        // alone.
        engine.Frame(kStep);
        rb->AddForce(Vector3(10, 0, 0), c.mode);
        engine.Frame(kStep);
        EXPECT_NEAR(rb->velocity().x, c.expected_dv, 1e-4f) << static_cast<int>(c.mode);
        // A step without new input. If the force were still stored, the Force case would go from
        // 0.1 to 0.2 here.
        engine.Frame(kStep);
        EXPECT_NEAR(rb->velocity().x, c.expected_dv, 1e-4f) << "forces last one step";
        Destroy(go);
    }
}

TEST_F(RigidbodyTest, NonFiniteInputIsRefusedWithAWarning) {
    GameObject* go = MakeBox(Vector3(0, 5, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->useGravity = false;
    LogCapture log;
    Log::SetTerminalOutput(false);
    rb->AddForce(Vector3(NAN, 0, 0));
    rb->SetVelocity(Vector3(0, INFINITY, 0));
    rb->AddTorque(Vector3(0, NAN, 0), ForceMode::Impulse);
    rb->MovePosition(Vector3(NAN));
    engine.RunFrames(5, kStep);
    Log::SetTerminalOutput(true);
    EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
    EXPECT_EQ(go->transform()->position(), Vector3(0, 5, 0));
    EXPECT_EQ(rb->velocity(), Vector3(0));
}

TEST_F(RigidbodyTest, ZeroMassIsWarnedAndStillSimulates) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    // Bullet treats a body of mass 0 as static, which would leave the box hanging at y 2; landing
    // at 0.5 shows that it is simulated with some other mass.
    GameObject* go = MakeBox(Vector3(0, 2, 0), Vector3(1), 0);
    LogCapture log;
    Log::SetTerminalOutput(false);
    engine.RunFrames(100, kStep);
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "mass"));
    EXPECT_NEAR(go->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(RigidbodyTest, InterpolatedBodyShowsFramesBetweenStepsAndStepsThePhysicsPose) {
    GameObject* go = MakeBox(Vector3(0, 5, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    auto* probe = go->AddComponent<PoseProbe>();
    engine.Frame(0.01f);  // no step yet; the body gets built
    rb->SetVelocity(Vector3(1, 0, 0));
    for (int i = 0; i < 40; ++i)
        engine.Frame(0.01f);
    // Two frames per step: Update sees the pose one step behind, between the last two poses.
    const double t = engine.time().time;
    EXPECT_NEAR(probe->frame_x.back(), static_cast<float>(t - kStep), 1e-4f);
    EXPECT_NEAR(rb->position().x, static_cast<float>(engine.time().fixed_time), 1e-4f);
    // FixedUpdate saw whole steps only: physics poses 0.02 apart.
    ASSERT_GE(probe->fixed_x.size(), 3u);
    for (size_t i = 2; i < probe->fixed_x.size(); ++i)
        EXPECT_NEAR(probe->fixed_x[i] - probe->fixed_x[i - 1], 0.02f, 1e-5f);
    bool saw_half = false;
    for (size_t i = 1; i < probe->frame_x.size(); ++i)
        saw_half |= std::fabs(probe->frame_x[i] - probe->frame_x[i - 1] - 0.01f) < 1e-4f;
    EXPECT_TRUE(saw_half) << "frames move by half a step";
}

TEST_F(RigidbodyTest, BodyWithoutInterpolationShowsThePhysicsPoseInFrames) {
    GameObject* go = MakeBox(Vector3(0, 5, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->useGravity = false;
    auto* probe = go->AddComponent<PoseProbe>();
    engine.Frame(0.01f);
    rb->SetVelocity(Vector3(1, 0, 0));
    for (int i = 0; i < 9; ++i)
        engine.Frame(0.01f);
    EXPECT_NEAR(probe->frame_x.back(), rb->position().x, 1e-6f);
}

TEST_F(RigidbodyTest, TransformWriteTeleportsAndResetsInterpolation) {
    GameObject* go = MakeBox(Vector3(0, 50, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    auto* probe = go->AddComponent<PoseProbe>();
    engine.RunFrames(20, kStep);
    const float vy = rb->velocity().y;
    ASSERT_LT(vy, -1.0f);
    go->transform()->SetPosition(Vector3(100, 50, 0));
    engine.Frame(0.01f);
    EXPECT_NEAR(probe->frame_x.back(), 100.0f, 1e-4f) << "no blend from the old place";
    EXPECT_NEAR(rb->position().x, 100.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().y, vy, 1e-4f) << "velocity kept";
}

TEST_F(RigidbodyTest, ParentWriteTeleportsADynamicChildBody) {
    GameObject* spawn = GameObject::Create("Spawn");
    GameObject* box = engine.world().CreateObject("Box", spawn->transform());
    box->AddComponent<BoxCollider>();
    auto* rb = box->AddComponent<Rigidbody>();
    rb->useGravity = false;
    engine.RunFrames(2, kStep);
    spawn->transform()->SetPosition(Vector3(0, 0, 30));
    engine.RunFrames(2, kStep);
    EXPECT_NEAR(rb->position().z, 30.0f, 1e-4f);
    EXPECT_NEAR(box->transform()->position().z, 30.0f, 1e-4f);
}

TEST_F(RigidbodyTest, ASleepingBodySeesEveryWriteByCode) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* box = MakeBox(Vector3(0, 0.5f, 0));
    GameObject* top = engine.world().CreateObject("Top", box->transform());
    top->transform()->SetLocalPosition(Vector3(0, 0.75f, 0));
    auto* top_collider = top->AddComponent<BoxCollider>();
    top_collider->size = Vector3(0.5f);
    auto* rb = box->GetComponent<Rigidbody>();
    auto settle = [&] {
        engine.RunFrames(150, kStep);
        ASSERT_TRUE(rb->IsSleeping());
    };
    settle();
    box->transform()->SetPosition(Vector3(3, 0.5f, 0));
    engine.Frame(kStep);
    EXPECT_NEAR(rb->position().x, 3.0f, 1e-3f) << "its transform";
    settle();
    top->transform()->SetLocalPosition(Vector3(0.25f, 0.75f, 0));
    engine.Frame(kStep);
    EXPECT_NEAR(top_collider->bounds().center.x, 3.25f, 0.01f) << "a child collider's place";
    settle();
    top_collider->size = Vector3(0.5f, 0.5f, 2);
    engine.Frame(kStep);
    EXPECT_NEAR(top_collider->bounds().size.z, 2.0f, 0.05f) << "a collider's size";
}

TEST_F(RigidbodyTest, AFieldWrittenInFixedUpdateActsInThatStep) {
    struct Grower : Component {
        void FixedUpdate() override { GetComponent<BoxCollider>()->size = Vector3(4); }
    };
    GameObject* box = MakeBox(Vector3(0, 10, 0));
    box->GetComponent<Rigidbody>()->useGravity = false;
    // Builds the body at its first size, so the write in the next frame has to change an existing
    // shape.
    engine.Frame(kStep);
    box->AddComponent<Grower>();
    // A single step: if fields were compared before FixedUpdate ran, the bounds would still show
    // the old size.
    engine.Frame(kStep);
    EXPECT_NEAR(box->GetComponent<BoxCollider>()->bounds().size.x, 4.0f, 0.1f);
}

TEST_F(RigidbodyTest, TimeScaleZeroFreezesEverything) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* go = MakeBox(Vector3(0, 3, 0));
    auto* log = go->AddComponent<physics_test::ContactLog>();
    engine.RunFrames(10, kStep);
    Time::SetTimeScale(0);
    const Vector3 frozen = go->transform()->position();
    const int64_t steps = physics.StepCount();
    go->GetComponent<Rigidbody>()->AddForce(Vector3(0, 0, 5), ForceMode::VelocityChange);
    engine.RunFrames(200, kStep);
    EXPECT_EQ(go->transform()->position(), frozen);
    EXPECT_EQ(physics.StepCount(), steps);
    EXPECT_TRUE(log->events.empty());
    Time::SetTimeScale(1);
    engine.RunFrames(150, kStep);
    EXPECT_EQ(log->Count("CollisionEnter"), 1);
    EXPECT_GT(go->transform()->position().z, 1.0f) << "the stored force acts when time runs";
}

TEST_F(RigidbodyTest, KinematicBodyFollowsMovePositionAndPushesBoxes) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(40, 1, 40));
    GameObject* pusher = MakeBox(Vector3(-3, 0.5f, 0), Vector3(1, 1, 3));
    auto* k = pusher->GetComponent<Rigidbody>();
    k->isKinematic = true;
    GameObject* box = MakeBox(Vector3(0, 0.5f, 0));
    engine.RunFrames(10, kStep);
    for (int i = 0; i < 100; ++i) {
        // The target is computed from i instead of being added up, so rounding doesn't gather;
        // 0.04 m in each 0.02 s step is the 2 m/s checked below.
        k->MovePosition(Vector3(-3 + 0.04f * static_cast<float>(i + 1), 0.5f, 0));
        engine.Frame(kStep);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 1.0f, 1e-4f);
    // The pusher's front face ends at 1 + 0.5 = 1.5, so a box of width 1 ahead of it has its
    // centre near 2; the limit leaves some slack.
    EXPECT_GT(box->transform()->position().x, 1.4f) << "the box was pushed ahead";
    EXPECT_NEAR(k->velocity().x, 2.0f, 0.01f);
}

TEST_F(RigidbodyTest, KinematicChildOfAMovingBodyRidesAlong) {
    GameObject* carrier = MakeBox(Vector3(0, 10, 0), Vector3(2, 1, 2), 100);
    auto* crb = carrier->GetComponent<Rigidbody>();
    crb->useGravity = false;
    crb->interpolation = RigidbodyInterpolation::Interpolate;
    GameObject* cargo = engine.world().CreateObject("Cargo", carrier->transform());
    cargo->transform()->SetLocalPosition(Vector3(0, 2, 0));
    cargo->AddComponent<BoxCollider>();
    auto* cargo_rb = cargo->AddComponent<Rigidbody>();
    cargo_rb->isKinematic = true;
    cargo_rb->useGravity = false;
    engine.Frame(kStep);
    crb->SetVelocity(Vector3(5, 0, 0));
    crb->SetAngularVelocity(Vector3(0, 1, 0.5f));
    for (int i = 0; i < 50; ++i) {
        engine.Frame(kStep);
        const Vector3 mount = crb->position() + crb->rotation() * Vector3(0, 2, 0);
        ASSERT_LT(glm::length(cargo_rb->position() - mount), 1e-3f) << "in step " << i;
        ASSERT_GT(std::fabs(glm::dot(cargo_rb->rotation(), crb->rotation())), 1 - 1e-5f);
    }
    EXPECT_NEAR(cargo->transform()->LocalPosition().x, 0.0f, 1e-4f);
    EXPECT_GT(crb->position().x, 4.0f);
}

}  // namespace
}  // namespace engine
