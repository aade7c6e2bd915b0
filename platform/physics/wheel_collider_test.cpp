#include "platform/physics/wheel_collider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

using physics_test::ContactLog;
using physics_test::MakeStaticBox;
using physics_test::MakeTestTruck;
using physics_test::TestTruck;

constexpr float kStep = 0.02f;
// Must stay equal to 1 / kStep, or Seconds would simulate a different length of time than it is
// asked for.
constexpr int kStepsPerSecond = 50;

class WheelColliderTest : public ::testing::Test {
  protected:
    Engine engine;
    PhysicsWorld& physics = engine.GetService<PhysicsWorld>();

    void Flat() { MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(400, 1, 400)); }
    // The frame count is cut to a whole number: 0.5 s gives 25 frames.
    void Seconds(float s) { engine.RunFrames(static_cast<int>(s * kStepsPerSecond), kStep); }
};

TEST(WheelFrictionCurveTest, RisesToTheExtremumThenRunsToTheAsymptote) {
    // Stiffness 2 doubles the results. A slip of 0.5 is halfway from 0.2 to 0.8, so the value is
    // halfway from 1.0 to 0.6, which is 0.8, and doubled 1.6.
    const WheelFrictionCurve curve{0.2f, 1.0f, 0.8f, 0.6f, 2.0f};
    const struct {
        float slip;
        float value;
    } cases[] = {{0, 0},       {0.1f, 1.0f}, {-0.1f, 1.0f}, {0.2f, 2.0f},
                 {0.5f, 1.6f}, {0.8f, 1.2f}, {3.0f, 1.2f}};
    for (const auto& c : cases)
        EXPECT_NEAR(curve.Evaluate(c.slip), c.value, 1e-5f) << c.slip;
    // The NaN lies on the rising part that a slip of 0.1 uses, so it reaches the result and must
    // come out as 0.
    EXPECT_EQ((WheelFrictionCurve{0.2f, NAN, 0.8f, 0.6f, 1}).Evaluate(0.1f), 0.0f);
}

TEST_F(WheelColliderTest, TruckRestsOnFlatGroundWithoutJitterOrCollisions) {
    Flat();
    TestTruck truck = MakeTestTruck(Vector3(0, 0.8f, 0));
    auto* log = truck.root->AddComponent<ContactLog>();
    Seconds(3);
    const Vector3 settled = truck.root->transform()->position();
    EXPECT_NEAR(settled.y, 0.65f, 0.05f) << "about the target point of the suspension";
    float max_move = 0;
    float max_speed = 0;
    for (int i = 0; i < 2 * kStepsPerSecond; ++i) {
        engine.Frame(kStep);
        max_move = std::max(max_move, glm::length(truck.root->transform()->position() - settled));
        max_speed = std::max(max_speed, glm::length(truck.body->velocity()));
    }
    EXPECT_LT(max_move, 0.001f);
    EXPECT_LT(max_speed, 0.005f);
    for (WheelCollider* w : truck.wheels) {
        EXPECT_TRUE(w->IsGrounded());
        EXPECT_NEAR(w->SprungMass(), 875.0f, 1e-3f);
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, 3500 * 9.81f / 4, 400.0f);
        EXPECT_NEAR(hit.forwardSlip, 0.0f, 0.01f);
        EXPECT_NEAR(std::fabs(w->rpm()), 0.0f, 0.5f);
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.5f, 0.01f) << "wheel centre one radius above the ground";
    }
    EXPECT_TRUE(log->events.empty()) << "wheels raise no contact callbacks";
}

TEST_F(WheelColliderTest, BrakesHoldTheTruckOnAFifteenPercentSlope) {
    // A slope of 15 percent is about 8.5 degrees.
    const float angle = std::atan(0.15f) * math::kRad2Deg;
    // Uphill along +z.
    const Quaternion tilt = math::AngleAxis(-angle, Vector3(1, 0, 0));
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(60, 1, 200), tilt, "Slope");
    for (const bool facing_uphill : {true, false}) {
        // The half turn is applied before the tilt, so it is about the slope's own normal and the
        // truck still stands flat on it.
        const Quaternion heading =
            facing_uphill ? tilt : tilt * math::AngleAxis(180, Vector3(0, 1, 0));
        TestTruck truck = MakeTestTruck(tilt * Vector3(facing_uphill ? -8 : 8, 0.75f, 0), heading);
        truck.Brake(12000);
        truck.Drive(facing_uphill ? 0.0f : 3000.0f);  // the brake also holds against throttle
        Seconds(3);
        // Taken after three seconds of settling, so only creep during the next ten counts against
        // the 1 cm limit.
        const Vector3 parked = truck.root->transform()->position();
        Seconds(10);
        EXPECT_LT(glm::length(truck.root->transform()->position() - parked), 0.01f)
            << (facing_uphill ? "uphill" : "downhill with throttle");
        Destroy(truck.root);
        // Gives the removal a frame to take effect before the next truck is built.
        engine.Frame(kStep);
    }
}

TEST_F(WheelColliderTest, MotorTorqueDrivesForwardAndSpinsWithPositiveSlip) {
    Flat();
    TestTruck truck = MakeTestTruck(Vector3(0, 0.7f, 0));
    Seconds(1);
    truck.Drive(3000);
    Seconds(3);
    const float speed = truck.ForwardSpeed();
    // 3000 N m at a radius of 0.5 m is 6 kN a wheel, 12 kN for two. That is 3.43 m/s2, or 10.3 m/s
    // after 3 s without losses.
    EXPECT_GT(speed, 7.0f);
    EXPECT_LT(speed, 10.5f) << "12 kN on 3.5 t is 3.4 m/s2 at most";
    EXPECT_GT(truck.root->transform()->position().z, 8.0f);
    EXPECT_NEAR(truck.root->transform()->position().x, 0.0f, 0.05f) << "straight ahead";
    EXPECT_GT(truck.rl()->rpm(), 0.0f);
    // Speed over radius is rad/s, then turned into rpm: 9 m/s gives 18 rad/s, about 172 rpm.
    const float rolling_rpm = speed / 0.5f * 60 / (2 * 3.14159265f);
    EXPECT_NEAR(truck.fl()->rpm(), rolling_rpm, 0.02f * rolling_rpm)
        << "the free front wheel rolls (rolling resistance lets it lag a little)";
    WheelHit hit;
    ASSERT_TRUE(truck.fl()->GetGroundHit(hit));
    EXPECT_NEAR(hit.forwardSlip, 0.0f, 0.02f);

    truck.Drive(40000);  // far beyond grip
    Seconds(0.5f);
    ASSERT_TRUE(truck.rl()->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.2f);
    // While both speeds are positive and the wheel is the faster, (w r - v) / (w r) can't pass 1.
    EXPECT_LE(hit.forwardSlip, 1.0f);
    // Compares the tyre's surface speed with the truck's. A slip above 0.2 means at least 1.25
    // times the truck's speed, so 1.2 agrees with the check above.
    EXPECT_GT(truck.rl()->rpm() * 2 * 3.14159265f / 60 * 0.5f, truck.ForwardSpeed() * 1.2f);
}

TEST_F(WheelColliderTest, LockedWheelsOnAMovingTruckSlipAtMinusOne) {
    Flat();
    TestTruck truck = MakeTestTruck(Vector3(0, 0.7f, 0));
    Seconds(1);
    truck.body->SetVelocity(Vector3(0, 0, 20));
    for (WheelCollider* w : truck.wheels)
        w->brakeTorque = 1e6f;
    Seconds(0.5f);
    for (WheelCollider* w : truck.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.forwardSlip, -1.0f, 0.02f) << w->gameObject()->name();
        EXPECT_NEAR(w->rpm(), 0.0f, 1e-3f) << "the brake never turns a wheel backwards";
    }
    const float v = truck.ForwardSpeed();
    EXPECT_NEAR(v, 20 - 0.75f * 9.81f * 0.5f, 1.0f) << "sliding friction decelerates";
    Seconds(4);
    EXPECT_NEAR(truck.ForwardSpeed(), 0.0f, 0.01f);
    EXPECT_GE(truck.fl()->rpm(), -1e-3f);
}

TEST_F(WheelColliderTest, TorquesReadBackExactlyAsWritten) {
    Flat();
    TestTruck truck = MakeTestTruck(Vector3(0, 0.7f, 0));
    // Values such as 0.1 have no exact float form, so the exact comparison would catch a torque
    // that was converted and converted back.
    const float values[] = {1234.567f, -2200.0f, 0.1f, 3000.0f * 0.6f};
    for (float v : values) {
        truck.rl()->motorTorque = v;
        truck.rl()->brakeTorque = v * 2;
        engine.Frame(kStep);
        EXPECT_EQ(truck.rl()->motorTorque, v);
        EXPECT_EQ(truck.rl()->brakeTorque, v * 2);
        // Compound assignment reads the field and writes it again, so it too needs the plain
        // value, with no frame in between.
        truck.rl()->motorTorque *= 0.5f;
        EXPECT_EQ(truck.rl()->motorTorque, v * 0.5f);
    }
}

TEST_F(WheelColliderTest, PositiveSteerTurnsRightAndThePoseShowsSteerAndSpin) {
    Flat();
    TestTruck truck = MakeTestTruck(Vector3(0, 0.7f, 0));
    Seconds(1);
    truck.Steer(20);
    Vector3 p;
    Quaternion q;
    truck.fl()->GetWorldPose(p, q);
    const Vector3 wheel_forward = q * Vector3(0, 0, 1);
    EXPECT_NEAR(wheel_forward.x, std::sin(20 * math::kDeg2Rad), 0.02f);
    truck.Drive(2000);
    Seconds(4);
    EXPECT_GT(truck.root->transform()->position().x, 1.0f);
    EXPECT_GT(truck.forward().x, 0.2f) << "heading turned towards +x";
    // Low-speed turn radius close to wheelbase / tan(angle): 4 / tan 20 = 11 m.
    const float yaw_rate = truck.body->AngularVelocity().y;
    const float radius =
        truck.body->velocity().length() > 0 ? glm::length(truck.body->velocity()) / yaw_rate : 0;
    EXPECT_NEAR(radius, 4.0f / std::tan(20 * math::kDeg2Rad), 2.0f);
    // The spin shows in the pose: the wheel's up axis turns about its axle.
    truck.Drive(0);
    truck.fl()->GetWorldPose(p, q);
    const Quaternion first = q;
    engine.Frame(kStep);
    truck.fl()->GetWorldPose(p, q);
    EXPECT_GT(math::Angle(first, q), 1.0f);
}

TEST_F(WheelColliderTest, WheelOffTheGroundIsNotGroundedAndHangsAtFullTravel) {
    GameObject* root = GameObject::Create("Rig");
    root->transform()->SetPosition(Vector3(0, 10, 0));
    auto* rb = root->AddComponent<Rigidbody>();
    rb->useGravity = false;
    GameObject* w = engine.world().CreateObject("Wheel", root->transform());
    auto* wheel = w->AddComponent<WheelCollider>();
    wheel->motorTorque = 100;
    engine.RunFrames(10, kStep);
    EXPECT_FALSE(wheel->IsGrounded());
    WheelHit hit;
    hit.force = 42;
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    EXPECT_EQ(hit.force, 42);
    Vector3 p;
    Quaternion q;
    wheel->GetWorldPose(p, q);
    EXPECT_NEAR(p.y, 10 - wheel->suspensionDistance, 1e-4f);
    EXPECT_GT(wheel->rpm(), 0) << "free spin from the motor";
    wheel->motorTorque = 0;
    wheel->brakeTorque = 1e5f;
    engine.Frame(kStep);
    EXPECT_EQ(wheel->rpm(), 0.0f);
}

TEST_F(WheelColliderTest, NonFiniteTorqueCountsAsZeroWithOneWarning) {
    Flat();
    TestTruck truck = MakeTestTruck(Vector3(0, 0.7f, 0));
    Seconds(1);
    LogCapture log;
    Log::SetTerminalOutput(false);
    truck.rl()->motorTorque = NAN;
    truck.rr()->brakeTorque = INFINITY;
    Seconds(1);
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(std::isnan(truck.rl()->motorTorque)) << "reads back what was written";
    // Fifty steps with one bad field on each of two wheels give two warnings, so each wheel warns
    // once and not in every step.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    const Vector3 p = truck.root->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // With the bad torques counted as zero the truck must go on standing still, not merely keep
    // finite numbers.
    EXPECT_LT(glm::length(truck.body->velocity()), 0.01f);
}

}  // namespace
}  // namespace engine
