/*
 * Holds the truck's settings, its input operations and the state that its physics and frame
 * updates share. Public fields are settings that can be filled from scene data; what changes while
 * driving is private and visible only through the views. Inputs from buttons and keyboard meet in
 * the same private fields, and each physics step derives the gear, steering and torques from them.
 * Awake creates the audio sources and finds or adds the body, so their views return null before it
 * has run.
 */
#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/input/key_code.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

// Drives the player's truck. The controls only call the input operations, which store values;
// each physics step turns them into a gear, a steering angle, motor and brake torques, and poses
// the wheel meshes. After each frame the cab's steering wheel turns and the engine sound mixes.
class SimpleCarController_Mobile : public engine::Component {
  public:
    // Any wheel may be empty; it is skipped and the others keep working. Each mesh below follows
    // the wheel with the same suffix and needs both to be set.
    engine::Ref<engine::WheelCollider> wheelFL, wheelFR, wheelRL, wheelRR;
    engine::Ref<engine::Transform> meshFL, meshFR, meshRL, meshRR;
    bool visualCounterRootRoll = true;
    float visualRollFactor = 1;
    // Roll up to this many degrees is ignored, and only the part beyond it is countered.
    float visualRollMarginDeg = 0;
    // A value of 0 or less means no bound.
    float visualMaxRollDeltaDeg = 0;
    engine::Ref<engine::Transform> steeringWheel;
    float steeringWheelMaxZ = 120;
    float steeringWheelLerp = 12;
    // Torque for the whole truck, shared among the driven wheels. The brake torques below act in
    // full on each wheel.
    float maxMotorTorque = 3000;
    float maxReverseTorque = 2200;
    float maxBrakeTorque = 8000;
    float handbrakeTorque = 12000;
    float maxSpeedForward = 28;
    float maxSpeedReverse = 8;
    bool frontWheelDrive = false;
    // Setting both front and rear has the same effect as allWheelDrive; with none set the motor
    // drives nothing.
    bool rearWheelDrive = true;
    bool allWheelDrive = false;
    float maxSteerAngle = 24;
    float steerLerp = 7;
    // Share of the steering angle removed at speed 25 and above: 0.6 leaves 9.6 of 24 degrees.
    float speedSensitiveSteer = 0.6f;
    float downforce = 0;
    // Fraction of maxBrakeTorque applied while the truck rolls with the throttle released.
    float engineBraking = 0.3f;
    // At 0 the motor torque is never cut; at 1 a slip of 1 removes all of it.
    float tractionControl = 0.5f;
    engine::Ref<engine::Transform> centerOfMass;
    engine::Ref<engine::AudioClip> engineIdleClip, engineLowClip, engineHighClip;
    engine::Ref<engine::AudioClip> airBrakeClip;
    engine::Ref<engine::AudioClip> exhaustBrakeClip;  // kept in scene data; nothing plays it
    float idleRPM = 700;
    float redlineRPM = 3200;
    // Engine revolutions added to the idle speed for each revolution of the driven wheels.
    float drivetrainRatio = 12;
    float pitchAtIdle = 0.8f;
    float pitchAtRedline = 1.8f;
    float engineFadeLerp = 6;
    float minDistance = 5;
    float maxDistance = 80;
    float dopplerLevel = 0.1f;
    float airBrakeCooldown = 0.6f;
    float exhaustMinSpeed = 8;  // kept in scene data; nothing reads it
    bool useReverseButton = true;
    // Axis units per second: 5 goes from the centre to full lock in 0.2 s.
    float buttonSteerHoldSpeed = 5;
    float buttonSteerReturnSpeed = 3;
    bool reverseIsToggle = true;
    bool autoReverseWhenStopped = true;
    float stopThreshold = 0.4f;
    // Compared with the total motor torque, before it is split among the wheels.
    float motorCancelsBrakeThreshold = 0.01f;
    bool enableKeyboard = true;
    engine::KeyCode keyThrottle = engine::KeyCode::W;
    engine::KeyCode keyBrake = engine::KeyCode::S;
    engine::KeyCode keyHandbrake = engine::KeyCode::Space;
    engine::KeyCode keySteerLeft = engine::KeyCode::A;
    engine::KeyCode keySteerRight = engine::KeyCode::D;
    engine::KeyCode keyReverse = engine::KeyCode::R;

    // Input operations: plain stores, read by the next physics step. A value that is not a
    // finite number counts as 0.
    void SetThrottle(float t01);
    void SetBrake(bool held);
    void SetHandbrake(bool held);
    // In toggle mode this flips the gear immediately, without waiting for a physics step, and
    // needs a release before it flips again.
    void SetReverse(bool held);
    void SetSteerAxis(float x);
    void SetSteerLeft(bool held);
    void SetSteerRight(bool held);
    // While held, the axis keeps the value from SetSteerAxis; letting go starts its return to the
    // centre.
    void SteeringWheelHold(bool held);

    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Read-only views of the runtime state.
    float currentSteerAngle() const { return currentSteer; }
    // The total before the split and before traction assist, so a wheel's own torque can be
    // smaller.
    float wantedMotorTorque() const { return wantedMotor; }
    float wantedBrakeTorque() const { return wantedBrake; }
    bool reverseGear() const { return isReverse; }
    float steerAxis() const { return uiSteerAxis; }
    float throttle() const { return uiThrottle01; }
    bool brakeHeld() const { return uiBrakeHeld; }
    bool handbrakeHeld() const { return uiHandbrakeHeld; }
    float engineSpeedRPM() const { return engineRPM; }
    engine::AudioSource* idleSource() const { return idleSrc.get(); }
    engine::AudioSource* lowSource() const { return lowSrc.get(); }
    engine::AudioSource* highSource() const { return highSrc.get(); }
    engine::AudioSource* sfxSource() const { return sfxSrc.get(); }
    engine::Rigidbody* body() const { return rb.get(); }

    // The roll counter-turn in degrees for a truck rolled `roll` degrees (Euler z, 0..360).
    static float CounterRoll(float roll, float factor, float margin, float maxDelta);

    static void Fields(engine::TypeBuilder<SimpleCarController_Mobile>& t);

  private:
    void InputAndGear();
    void Steering();
    void MotorAndBrakes();
    void Downforce();
    void TractionAssist(engine::WheelCollider* wheel);
    void TryAirBrake(float speed);
    void SyncWheelMeshes();
    void PoseMesh(engine::WheelCollider* wheel, engine::Transform* mesh);
    void TurnCabWheel(float dt);
    void MixEngineSound(float dt);
    engine::Ref<engine::AudioSource> MakeSource(const char* name,
                                                const engine::Ref<engine::AudioClip>& clip,
                                                bool looping);
    float ForwardSpeed() const;
    float Speed() const;

    // Replaced in Awake by the cab wheel's rotation at rest, from which every later turn is
    // measured.
    engine::Quaternion steeringBaseLocalRot{1, 0, 0, 0};
    engine::Ref<engine::AudioSource> idleSrc, lowSrc, highSrc, sfxSrc;
    float engineRPM = 1;
    float lastAirBrakeTime = 0;
    engine::Ref<engine::Rigidbody> rb;
    // The smoothed angle in degrees, which lags behind the axis; both the front wheels and the cab
    // wheel use it.
    float currentSteer = 0;
    float wantedMotor = 0;
    float wantedBrake = 0;
    bool isReverse = false;
    float uiSteerAxis = 0;
    float uiThrottle01 = 0;
    bool uiBrakeHeld = false;
    bool uiHandbrakeHeld = false;
    // Read only in hold mode; the toggle works through reverseLatched.
    bool uiReverseHeld = false;
    bool steerLeftHeld = false;
    bool steerRightHeld = false;
    bool steeringWheelHeld = false;
    bool reverseLatched = false;
};

}  // namespace game
