#include "driving/simple_car_controller_mobile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"

namespace game {
namespace {

using engine::Vector3;

// The driving test scene: flat ground, a 15 % slope, a wall and the test truck.
class TruckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test.LoadScene("DrivingTest"));
        truck = engine::FindFirstObjectOfType<SimpleCarController_Mobile>();
        ASSERT_NE(truck, nullptr);
        body = truck->body();
        script = &engine::ScriptedInputSource::Install(test.engine());
        test.StepSeconds(1.5f);  // settle on the suspension
    }
    // One physics step per frame.
    void Step(int steps = 1) { test.Step(steps, engine::Time::FixedDeltaTime()); }
    void Seconds(float s) {
        Step(static_cast<int>(std::lround(s / engine::Time::FixedDeltaTime())));
    }
    float Speed() const { return glm::length(body->velocity()); }
    float ForwardSpeed() const { return glm::dot(body->velocity(), truck->transform()->forward()); }
    Vector3 Position() const { return truck->transform()->position(); }
    void Teleport(Vector3 position, engine::Quaternion rotation) {
        truck->transform()->SetPositionAndRotation(position, rotation);
        body->SetVelocity({0, 0, 0});
        body->SetAngularVelocity({0, 0, 0});
    }
    // The start of a long straight lane, away from the slope and the wall.
    void ToLongLane() {
        Teleport({150, 0.3f, -900}, engine::math::Identity());
        Seconds(1);
    }
    // Sets full throttle and waits until the forward speed reaches `speed`.
    void DriveUpTo(float speed) {
        truck->SetThrottle(1);
        for (int i = 0; i < 2000 && ForwardSpeed() < speed; ++i)
            Step();
        ASSERT_GE(ForwardSpeed(), speed);
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    SimpleCarController_Mobile* truck = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::ScriptedInputSource* script = nullptr;
};

TEST_F(TruckTest, FullThrottleAcceleratesAndSettlesAtTheSpeedLimit) {
    ToLongLane();
    truck->SetThrottle(1);
    Seconds(3);
    const float after3 = ForwardSpeed();
    EXPECT_GT(after3, 3.0f);
    Seconds(40);
    EXPECT_GT(ForwardSpeed(), 20.0f);
    // The motor cuts out only once the limit is reached, so a small overshoot is allowed.
    EXPECT_LE(ForwardSpeed(), truck->maxSpeedForward + 0.5f);
}

TEST_F(TruckTest, EngineBrakingSlowsAndTheBrakeStopsWithinAPlausibleDistance) {
    ToLongLane();
    DriveUpTo(20);
    truck->SetThrottle(0);
    Seconds(2);
    const float coasted = ForwardSpeed();
    EXPECT_LT(coasted, 19.0f);
    // Back to 20, so that the braking distance starts from a known speed and not from the coasted
    // one.
    DriveUpTo(20);
    // The throttle has to go first, because motor torque cancels the brake pedal.
    truck->SetThrottle(0);
    truck->SetBrake(true);
    const Vector3 start = Position();
    for (int i = 0; i < 1000 && Speed() > 0.05f; ++i)
        Step();
    EXPECT_LT(Speed(), 0.05f);
    const float distance = glm::length(Position() - start);
    // From speed 20 these distances stand for a mean deceleration between 20 and about 4.4, by v *
    // v / (2 * d).
    EXPECT_GT(distance, 10.0f);
    EXPECT_LT(distance, 45.0f);
}

TEST_F(TruckTest, ReverseToggleDrivesBackwardsUpToItsLimit) {
    // A tap needs no physics step here, since the toggle flips inside the call.
    truck->SetReverse(true);
    truck->SetReverse(false);
    EXPECT_TRUE(truck->reverseGear());
    truck->SetThrottle(1);
    Seconds(20);
    EXPECT_LT(ForwardSpeed(), -4.0f);
    EXPECT_GE(ForwardSpeed(), -(truck->maxSpeedReverse + 0.5f));
}

TEST_F(TruckTest, FullLockAtLowSpeedTurnsOnTheWheelbaseRadius) {
    truck->SetSteerAxis(1);
    truck->SteeringWheelHold(true);
    truck->SetThrottle(0.25f);
    Seconds(4);
    truck->SetThrottle(0.15f);
    // Radius = speed / yaw rate, averaged over a few seconds of steady turning.
    float radius_sum = 0;
    const int samples = 150;
    for (int i = 0; i < samples; ++i) {
        Step();
        radius_sum += Speed() / std::max(std::abs(body->AngularVelocity().y), 1e-3f);
    }
    const float radius = radius_sum / samples;
    // Wheelbase 3.2 m at 24 degrees: 7.2 m at the rear axle, 7.9 m at the front one.
    EXPECT_GT(radius, 6.5f);
    EXPECT_LT(radius, 10.0f);
}

TEST_F(TruckTest, HandbrakeHoldsTheTruckOnTheSlopeAndRestsWithoutJitter) {
    // Flat ground first: at rest nothing drifts.
    truck->SetHandbrake(true);
    Seconds(2);
    Vector3 rest = Position();
    Seconds(5);
    // At most a millimetre in five seconds: a body that trembles or creeps would add up to more.
    EXPECT_LT(glm::length(Position() - rest), 0.001f);

    // Nose up the 15 % slope.
    Teleport({-60, 0.9f, 0}, engine::math::Euler(-8.530766f, 0, 0));
    // The pitch of 8.53 degrees is the arctangent of 0.15 and lays the truck parallel to the
    // slope. These two seconds let it settle before the position is recorded.
    Seconds(2);
    rest = Position();
    Seconds(10);
    EXPECT_LT(glm::length(Position() - rest), 0.01f);
}

TEST_F(TruckTest, HittingTheWallAtTopSpeedSoundsAndLeavesNoNaN) {
    auto& audio = test.engine().GetService<engine::AudioSystem>();
    DriveUpTo(15);
    for (int i = 0; i < 1500 && Position().z < 118; ++i)
        Step();
    // The throttle is still fully open, so the truck keeps pushing against the wall for these two
    // seconds; this would expose values that blow up under lasting contact.
    Seconds(2);
    bool hit_sounded = false;
    // Other sounds may have played too, so the hit is recognised by its clip name.
    for (const auto& p : audio.played())
        if (p.clip && p.clip->name().find("collision") != std::string::npos)
            hit_sounded = true;
    EXPECT_TRUE(hit_sounded);
    const Vector3 p = Position(), v = body->velocity();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_LT(Position().z, 120.0f) << "the wall stops the truck";
}

TEST_F(TruckTest, TimeScaleZeroFreezesTheTruckAndTheInputsActWhenTimeRuns) {
    DriveUpTo(5);
    engine::Time::SetTimeScale(0);
    const Vector3 frozen = Position();
    truck->SetThrottle(0);
    truck->SetBrake(true);
    test.Step(60, 1.0f / 60);
    EXPECT_EQ(Position(), frozen);
    engine::Time::SetTimeScale(1);
    for (int i = 0; i < 500 && Speed() > 0.05f; ++i)
        Step();
    EXPECT_LT(Speed(), 0.05f) << "the brake set while frozen stops the truck";
}

TEST_F(TruckTest, KeyboardReverseTapBetweenPhysicsStepsIsNotLost) {
    // The tap is over before any physics step runs, so both its edges have to be kept until the
    // step that reads them.
    script->TapKey(engine::KeyCode::R);
    test.Step(1, 0.001f);  // a frame without a physics step
    test.Step(1, 0.02f);
    EXPECT_TRUE(truck->reverseGear());
    script->TapKey(engine::KeyCode::R);
    test.Step(1, 0.001f);
    test.Step(1, 0.02f);
    EXPECT_FALSE(truck->reverseGear()) << "the release was seen too, so the next press flips";
}

// ---- the torque and steering rules, one physics step each, wheels in the air ----

class TruckRulesTest : public TruckTest {
  protected:
    void SetUp() override {
        TruckTest::SetUp();
        Teleport({0, 60, 0}, engine::math::Identity());
    }
    // Runs one step with the truck moving forward at `v`.
    void StepAt(float v) {
        body->SetVelocity(truck->transform()->forward() * v);
        Step();
    }
    float Motor(engine::WheelCollider* w) const { return w->motorTorque; }
    float Brake(engine::WheelCollider* w) const { return w->brakeTorque; }
};

TEST_F(TruckRulesTest, MotorAndBrakeTable) {
    struct Case {
        const char* name;
        float v, throttle;
        bool brake, handbrake;
        float rear_motor, brake_torque;
    };
    // The motor column is per rear wheel, half of 3000. In the first row the motor cancels the
    // brake. At 28 the limit stops the motor, while the held throttle still prevents engine
    // braking. With the handbrake both torques act together.
    const Case cases[] = {
        {"throttle and brake below the limit", 5, 1, true, false, 1500, 0},
        {"throttle at the limit rolls freely", 28, 1, false, false, 0, 0},
        {"coasting engine-brakes", 5, 0, false, false, 0, 2400},
        {"brake pedal", 5, 0, true, false, 0, 8000},
        {"handbrake with throttle", 5, 1, false, true, 1500, 12000},
        {"standing still, nothing held", 0, 0, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        truck->SetThrottle(c.throttle);
        truck->SetBrake(c.brake);
        truck->SetHandbrake(c.handbrake);
        StepAt(c.v);
        EXPECT_FLOAT_EQ(Motor(truck->wheelRL.get()), c.rear_motor);
        EXPECT_FLOAT_EQ(Motor(truck->wheelRR.get()), c.rear_motor);
        // By default only the rear wheels are driven, while the brake check below covers all four.
        EXPECT_FLOAT_EQ(Motor(truck->wheelFL.get()), 0);
        for (auto* w : {truck->wheelFL.get(), truck->wheelFR.get(), truck->wheelRL.get(),
                        truck->wheelRR.get()})
            EXPECT_FLOAT_EQ(Brake(w), c.brake_torque);
    }
}

TEST_F(TruckRulesTest, DriveLayoutTable) {
    struct Case {
        bool all, front, rear;
        float front_motor, rear_motor;
    };
    const Case cases[] = {{true, false, false, 750, 750},
                          {false, true, true, 750, 750},
                          {false, true, false, 1500, 0},
                          {false, false, true, 0, 1500},
                          {false, false, false, 0, 0}};
    // Set once, since nothing in the loop changes the stored throttle.
    truck->SetThrottle(1);
    for (const auto& c : cases) {
        truck->allWheelDrive = c.all;
        truck->frontWheelDrive = c.front;
        truck->rearWheelDrive = c.rear;
        StepAt(5);
        EXPECT_FLOAT_EQ(Motor(truck->wheelFR.get()), c.front_motor);
        EXPECT_FLOAT_EQ(Motor(truck->wheelRR.get()), c.rear_motor);
    }
}

TEST_F(TruckRulesTest, ReverseModes) {
    // Ten presses without a release count as one. The release re-arms the toggle, so the next
    // press flips the gear back.
    for (int i = 0; i < 10; ++i)
        truck->SetReverse(true);
    truck->SetReverse(false);
    truck->SetReverse(true);
    EXPECT_FALSE(truck->reverseGear()) << "toggle mode: flipped twice";

    truck->reverseIsToggle = false;
    for (bool held : {true, false, true}) {
        truck->SetReverse(held);
        // In hold mode the gear changes only in a physics step, so the check needs one.
        StepAt(0);
        EXPECT_EQ(truck->reverseGear(), held);
    }

    truck->useReverseButton = false;
    truck->SetBrake(true);
    // 0.03 is enough for the motor, which needs more than 0.01, and too little to select forward,
    // which needs more than 0.05. The rear wheel then gets -33.
    truck->SetThrottle(0.03f);
    StepAt(0.2f);
    EXPECT_TRUE(truck->reverseGear()) << "auto-reverse at a stop with the brake held";
    EXPECT_FLOAT_EQ(Motor(truck->wheelRL.get()), -0.5f * 0.03f * 2200);
    truck->SetThrottle(0.06f);
    StepAt(0.2f);
    EXPECT_FALSE(truck->reverseGear());
}

TEST_F(TruckRulesTest, SteeringAxisRulesAndSpeedSensitiveAngle) {
    truck->SetSteerLeft(true);
    truck->SetSteerRight(true);
    // At 0.1 per step ten steps would do; the rest show that the axis stops at 1.
    Step(20);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 1) << "right wins";
    truck->SetSteerLeft(false);
    truck->SetSteerRight(false);

    // Overwrites the full lock left from the buttons at once; the hold then has to keep it for
    // fifty steps.
    truck->SetSteerAxis(0.5f);
    truck->SteeringWheelHold(true);
    Step(50);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0.5f);
    truck->SteeringWheelHold(false);
    Step(5);
    // Five steps of 0.06 take the axis from 0.5 to 0.2.
    EXPECT_NEAR(truck->steerAxis(), 0.5f - 5 * 0.02f * 3, 1e-5);

    truck->SetSteerAxis(1);
    truck->SteeringWheelHold(true);
    // Each step closes 14 % of the gap, so after this many the angle has settled. The speed is
    // forced anew each time to keep the target constant.
    for (int i = 0; i < 400; ++i)
        StepAt(15);
    EXPECT_NEAR(truck->currentSteerAngle(), 16.8f, 0.05f);
    EXPECT_NEAR(truck->wheelFL->steerAngle, truck->currentSteerAngle(), 1e-5);
    EXPECT_FLOAT_EQ(truck->wheelRL->steerAngle, 0);
}

TEST_F(TruckRulesTest, InputOperationsClampAndRefuseNonFiniteValues) {
    truck->SetThrottle(std::nanf(""));
    EXPECT_FLOAT_EQ(truck->throttle(), 0);
    truck->SetThrottle(3);
    EXPECT_FLOAT_EQ(truck->throttle(), 1);
    // Infinity is refused and gives 0, not the nearest end of the range as a finite value would.
    truck->SetSteerAxis(-INFINITY);
    EXPECT_FLOAT_EQ(truck->steerAxis(), 0);
    truck->SetSteerAxis(-7);
    EXPECT_FLOAT_EQ(truck->steerAxis(), -1);
}

TEST_F(TruckRulesTest, KeyboardOverridesOnScreenPedals) {
    truck->SetThrottle(1);
    // A steer key alone must already reset the pedals, although no pedal key is involved.
    script->PressKey(engine::KeyCode::A);
    Step();
    EXPECT_FLOAT_EQ(truck->throttle(), 0) << "a held key takes over throttle, brake, handbrake";
    script->ReleaseKey(engine::KeyCode::A);
    truck->enableKeyboard = false;
    script->PressKey(engine::KeyCode::W);
    Step();
    EXPECT_FLOAT_EQ(truck->throttle(), 0) << "keys off: the stored throttle stays";
}

TEST_F(TruckRulesTest, AirBrakeHissNeedsSpeedAndWaitsForItsCooldown) {
    auto& audio = test.engine().GetService<engine::AudioSystem>();
    auto hisses = [&] {
        // Counts by clip, because other sounds may be in the list as well.
        int n = 0;
        for (const auto& p : audio.played())
            if (p.clip == truck->airBrakeClip)
                ++n;
        return n;
    };
    truck->SetBrake(true);
    // Just below the minimum speed of 2. This attempt must not start the cooldown, or the next
    // step would stay silent.
    StepAt(1.9f);
    EXPECT_EQ(hisses(), 0);
    StepAt(10);
    EXPECT_EQ(hisses(), 1);
    // Half a second is within the 0.6 s cooldown; six more steps make it 0.62 s.
    for (int i = 0; i < 25; ++i)
        StepAt(10);  // 0.5 s
    EXPECT_EQ(hisses(), 1);
    for (int i = 0; i < 6; ++i)
        StepAt(10);
    EXPECT_EQ(hisses(), 2);
}

TEST_F(TruckRulesTest, MissingFrontLeftWheelIsSkipped) {
    // The neighbour on the same axle must still steer, and the rear wheels must keep their usual
    // torque.
    engine::WheelCollider* fr = truck->wheelFR.get();
    engine::Destroy(truck->wheelFL.get());
    truck->SetThrottle(1);
    truck->SetSteerAxis(1);
    truck->SteeringWheelHold(true);
    Step(10);
    EXPECT_GT(fr->steerAngle, 1);
    EXPECT_FLOAT_EQ(truck->wheelRL->motorTorque, 1500);
}

// ---- presentation ----

TEST(TruckCounterRoll, Table) {
    struct Case {
        float roll, factor, margin, bound, c;
    };
    // A bound of 0 means none, so 180 is turned back fully. A roll of 20 already exceeds its bound
    // of 15, so nothing is countered, and 3 lies inside the margin of 4.
    const Case cases[] = {{10, 1, 0, 0, -10},  {10, 1, 4, 0, -6}, {350, 1, 0, 12, 10},
                          {10, 2, 0, 15, -15}, {20, 1, 0, 15, 0}, {180, 1, 0, 0, -180},
                          {3, 1, 4, 0, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(SimpleCarController_Mobile::CounterRoll(c.roll, c.factor, c.margin, c.bound),
                    c.c, 1e-4)
            << "roll " << c.roll << " factor " << c.factor << " margin " << c.margin;
}

TEST_F(TruckTest, StandingFullThrottleSettlesTheEngineAt2200RpmAndLoopsFollow) {
    truck->SetHandbrake(true);
    truck->SetThrottle(1);
    test.StepSeconds(6);
    EXPECT_NEAR(truck->engineSpeedRPM(), 2200, 5);
    ASSERT_NE(truck->lowSource(), nullptr);
    EXPECT_NEAR(truck->lowSource()->pitch, 1.4f, 0.01f);
    EXPECT_NEAR(truck->idleSource()->volume, 0, 0.01f);
    EXPECT_NEAR(truck->lowSource()->volume, 0.495f, 0.01f);
    EXPECT_NEAR(truck->highSource()->volume, 0.1f, 0.01f);

    engine::Time::SetTimeScale(0);
    const float pitch = truck->lowSource()->pitch, volume = truck->lowSource()->volume;
    truck->SetThrottle(0);
    test.Step(30);
    EXPECT_EQ(truck->lowSource()->pitch, pitch);
    EXPECT_EQ(truck->lowSource()->volume, volume);
}

TEST(TruckSources, OnlyTheLoopsWithClipsAreMadeAndTheOneShotSourceAlways) {
    engine::TestEngine test;
    engine::GameObject* go = engine::GameObject::Create("truck");
    go->AddComponent<engine::Rigidbody>();
    auto c = std::make_unique<SimpleCarController_Mobile>();
    auto clip = engine::AudioClip::Create("low", 1, 48000, std::vector<float>(4800, 0.1f));
    c->engineLowClip = clip.get();
    auto* car = static_cast<SimpleCarController_Mobile*>(go->AddComponent(std::move(c)));
    std::vector<std::string> names;
    for (auto* child : go->transform()->children())
        names.push_back(child->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"EngineLow", "SFX"}));
    EXPECT_EQ(car->idleSource(), nullptr);
    EXPECT_TRUE(car->lowSource()->IsPlaying());
    EXPECT_FLOAT_EQ(car->lowSource()->spatialBlend, 1);
    EXPECT_FLOAT_EQ(car->lowSource()->minDistance, 5);
    EXPECT_FALSE(car->sfxSource()->IsPlaying());
}

TEST(TruckCabWheel, SmallMaxSteerAngleDividesByOne) {
    engine::TestEngine test;
    engine::GameObject* go = engine::GameObject::Create("truck");
    go->AddComponent<engine::Rigidbody>()->useGravity = false;  // standing still: no speed cut
    engine::GameObject* wheel = test.world().CreateObject("cab wheel", go->transform());
    auto c = std::make_unique<SimpleCarController_Mobile>();
    c->steeringWheel = wheel->transform();
    c->maxSteerAngle = 0.5f;
    auto* car = static_cast<SimpleCarController_Mobile*>(go->AddComponent(std::move(c)));
    car->SetSteerAxis(1);
    car->SteeringWheelHold(true);
    test.StepSeconds(3, 0.02f);
    // currentSteer reaches 0.5 degrees; 0.5 / max(0.5, 1) = 0.5 of the 120 degree turn.
    EXPECT_NEAR(wheel->transform()->LocalEulerAngles().z, 60, 0.5f);
}

}  // namespace
}  // namespace game
