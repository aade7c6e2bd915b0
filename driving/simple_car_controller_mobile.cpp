#include "driving/simple_car_controller_mobile.h"

#include <cmath>

#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace game {

using engine::math::Clamp;
using engine::math::Clamp01;
using engine::math::MoveTowards;

namespace {
// Maps NaN and both infinities to 0. A NaN fails every ordered comparison, so a clamp alone could
// let it through into the torques; an infinite throttle counts as no throttle, not as full
// throttle.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
}  // namespace

void SimpleCarController_Mobile::Fields(engine::TypeBuilder<SimpleCarController_Mobile>& t) {
    using C = SimpleCarController_Mobile;
    // Only settings are registered. The gear, the stored inputs and the other runtime state are
    // left out and start from their member defaults. The strings are the lookup names, so they
    // must stay the same even if a member is renamed.
    t.Field("wheelFL", &C::wheelFL);
    t.Field("wheelFR", &C::wheelFR);
    t.Field("wheelRL", &C::wheelRL);
    t.Field("wheelRR", &C::wheelRR);
    t.Field("meshFL", &C::meshFL);
    t.Field("meshFR", &C::meshFR);
    t.Field("meshRL", &C::meshRL);
    t.Field("meshRR", &C::meshRR);
    t.Field("visualCounterRootRoll", &C::visualCounterRootRoll);
    t.Field("visualRollFactor", &C::visualRollFactor);
    t.Field("visualRollMarginDeg", &C::visualRollMarginDeg);
    t.Field("visualMaxRollDeltaDeg", &C::visualMaxRollDeltaDeg);
    t.Field("steeringWheel", &C::steeringWheel);
    t.Field("steeringWheelMaxZ", &C::steeringWheelMaxZ);
    t.Field("steeringWheelLerp", &C::steeringWheelLerp);
    t.Field("maxMotorTorque", &C::maxMotorTorque);
    t.Field("maxReverseTorque", &C::maxReverseTorque);
    t.Field("maxBrakeTorque", &C::maxBrakeTorque);
    t.Field("handbrakeTorque", &C::handbrakeTorque);
    t.Field("maxSpeedForward", &C::maxSpeedForward);
    t.Field("maxSpeedReverse", &C::maxSpeedReverse);
    t.Field("frontWheelDrive", &C::frontWheelDrive);
    t.Field("rearWheelDrive", &C::rearWheelDrive);
    t.Field("allWheelDrive", &C::allWheelDrive);
    t.Field("maxSteerAngle", &C::maxSteerAngle);
    t.Field("steerLerp", &C::steerLerp);
    t.Field("speedSensitiveSteer", &C::speedSensitiveSteer);
    t.Field("downforce", &C::downforce);
    t.Field("engineBraking", &C::engineBraking);
    t.Field("tractionControl", &C::tractionControl);
    t.Field("centerOfMass", &C::centerOfMass);
    t.Field("engineIdleClip", &C::engineIdleClip);
    t.Field("engineLowClip", &C::engineLowClip);
    t.Field("engineHighClip", &C::engineHighClip);
    t.Field("airBrakeClip", &C::airBrakeClip);
    t.Field("exhaustBrakeClip", &C::exhaustBrakeClip);
    t.Field("idleRPM", &C::idleRPM);
    t.Field("redlineRPM", &C::redlineRPM);
    t.Field("drivetrainRatio", &C::drivetrainRatio);
    t.Field("pitchAtIdle", &C::pitchAtIdle);
    t.Field("pitchAtRedline", &C::pitchAtRedline);
    t.Field("engineFadeLerp", &C::engineFadeLerp);
    t.Field("minDistance", &C::minDistance);
    t.Field("maxDistance", &C::maxDistance);
    t.Field("dopplerLevel", &C::dopplerLevel);
    t.Field("airBrakeCooldown", &C::airBrakeCooldown);
    t.Field("exhaustMinSpeed", &C::exhaustMinSpeed);
    t.Field("useReverseButton", &C::useReverseButton);
    t.Field("buttonSteerHoldSpeed", &C::buttonSteerHoldSpeed);
    t.Field("buttonSteerReturnSpeed", &C::buttonSteerReturnSpeed);
    t.Field("reverseIsToggle", &C::reverseIsToggle);
    t.Field("autoReverseWhenStopped", &C::autoReverseWhenStopped);
    t.Field("stopThreshold", &C::stopThreshold);
    t.Field("motorCancelsBrakeThreshold", &C::motorCancelsBrakeThreshold);
    t.Field("enableKeyboard", &C::enableKeyboard);
    t.Field("keyThrottle", &C::keyThrottle);
    t.Field("keyBrake", &C::keyBrake);
    t.Field("keyHandbrake", &C::keyHandbrake);
    t.Field("keySteerLeft", &C::keySteerLeft);
    t.Field("keySteerRight", &C::keySteerRight);
    t.Field("keyReverse", &C::keyReverse);
    t.Method("SetThrottle", &C::SetThrottle);
    t.Method("SetBrake", &C::SetBrake);
    t.Method("SetHandbrake", &C::SetHandbrake);
    t.Method("SetReverse", &C::SetReverse);
    t.Method("SetSteerAxis", &C::SetSteerAxis);
    t.Method("SetSteerLeft", &C::SetSteerLeft);
    t.Method("SetSteerRight", &C::SetSteerRight);
    t.Method("SteeringWheelHold", &C::SteeringWheelHold);
}
ENGINE_REGISTER_COMPONENT(SimpleCarController_Mobile);

// ---- input operations ----

void SimpleCarController_Mobile::SetThrottle(float t01) {
    uiThrottle01 = Clamp(Finite(t01), 0.0f, 1.0f);
}
void SimpleCarController_Mobile::SetBrake(bool held) {
    uiBrakeHeld = held;
}
void SimpleCarController_Mobile::SetHandbrake(bool held) {
    uiHandbrakeHeld = held;
}
void SimpleCarController_Mobile::SetSteerAxis(float x) {
    // The value lasts only while the wheel is held through SteeringWheelHold or a steer control
    // pushes the axis; otherwise the next physics step starts moving it back to 0.
    uiSteerAxis = Clamp(Finite(x), -1.0f, 1.0f);
}
void SimpleCarController_Mobile::SetSteerLeft(bool held) {
    steerLeftHeld = held;
}
void SimpleCarController_Mobile::SetSteerRight(bool held) {
    steerRightHeld = held;
}
void SimpleCarController_Mobile::SteeringWheelHold(bool held) {
    steeringWheelHeld = held;
}

void SimpleCarController_Mobile::SetReverse(bool held) {
    // With the button disabled the gear is chosen in InputAndGear from speed, brake and throttle,
    // so a press must leave nothing behind.
    if (!useReverseButton) {
        uiReverseHeld = false;
        return;
    }
    // In hold mode the press is only stored, and the gear follows it at the next physics step.
    if (!reverseIsToggle) {
        uiReverseHeld = held;
        return;
    }
    // In toggle mode the gear flips at once, on the first press only. The latch swallows repeated
    // presses until a release arrives: press, press, release, press flips twice.
    if (held && !reverseLatched) {
        reverseLatched = true;
        isReverse = !isReverse;
    } else if (!held) {
        reverseLatched = false;
    }
    // Kept false in toggle mode, so that switching to hold mode later does not start from an old
    // press.
    uiReverseHeld = false;
}

// ---- creation ----

engine::Ref<engine::AudioSource> SimpleCarController_Mobile::MakeSource(
    const char* name, const engine::Ref<engine::AudioClip>& clip, bool looping) {
    engine::GameObject* child = gameObject()->world().CreateObject(name, transform());
    auto* src = child->AddComponent<engine::AudioSource>();
    // The source must stay silent until the caller starts it, because the caller still has to set
    // volume and pitch.
    src->playOnAwake = false;
    src->Stop();
    src->clip = clip;
    src->loop = looping;
    src->spatialBlend = 1;
    // The distances and the Doppler level are copied once; changing the controller's fields
    // afterwards does not reach sources that already exist.
    src->minDistance = minDistance;
    src->maxDistance = maxDistance;
    src->dopplerLevel = dopplerLevel;
    return src;
}

void SimpleCarController_Mobile::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    if (!rb)
        rb = gameObject()->AddComponent<engine::Rigidbody>();
    rb->interpolation = engine::RigidbodyInterpolation::Interpolate;
    if (centerOfMass)
        rb->SetCenterOfMass(transform()->InverseTransformPoint(centerOfMass->position()));
    if (steeringWheel)
        steeringBaseLocalRot = steeringWheel->LocalRotation();

    const std::pair<const char*, const engine::Ref<engine::AudioClip>*> loops[] = {
        {"EngineIdle", &engineIdleClip},
        {"EngineLow", &engineLowClip},
        {"EngineHigh", &engineHighClip}};
    engine::Ref<engine::AudioSource>* fields[] = {&idleSrc, &lowSrc, &highSrc};
    for (size_t i = 0; i < 3; ++i) {
        if (!*loops[i].second)
            continue;
        auto src = MakeSource(loops[i].first, *loops[i].second, true);
        src->volume = 0;
        src->pitch = pitchAtIdle;
        src->Play();
        *fields[i] = src;
    }
    sfxSrc = MakeSource("SFX", nullptr, false);
    sfxSrc->volume = 1;

    if (idleSrc)
        idleSrc->volume = 0.5f;
    engineRPM = std::max(idleRPM, 1.0f);
}

// ---- physics step ----

float SimpleCarController_Mobile::Speed() const {
    // Length of the whole velocity, so sideways sliding and falling count too.
    return rb ? glm::length(rb->velocity()) : 0.0f;
}

float SimpleCarController_Mobile::ForwardSpeed() const {
    // Signed: negative while the truck rolls backwards. The speed limits and the gear choice
    // depend on this sign.
    return rb ? glm::dot(rb->velocity(), transform()->forward()) : 0.0f;
}

void SimpleCarController_Mobile::FixedUpdate() {
    if (!rb)
        return;
    // The gear and the inputs must be settled before steering and torques use them. MotorAndBrakes
    // rewrites the torques in full and TractionAssist then scales them; in the opposite order the
    // cuts would be overwritten.
    InputAndGear();
    Steering();
    MotorAndBrakes();
    Downforce();
    TractionAssist(wheelFL.get());
    TractionAssist(wheelFR.get());
    TractionAssist(wheelRL.get());
    TractionAssist(wheelRR.get());
    SyncWheelMeshes();
}

void SimpleCarController_Mobile::InputAndGear() {
    using engine::Input;
    bool left = false, right = false, gas = false, brake = false, handbrake = false;
    if (enableKeyboard) {
        left = Input::GetKey(keySteerLeft);
        right = Input::GetKey(keySteerRight);
        gas = Input::GetKey(keyThrottle);
        brake = Input::GetKey(keyBrake);
        handbrake = Input::GetKey(keyHandbrake);
        if (Input::GetKeyDown(keyReverse))
            SetReverse(true);
        if (Input::GetKeyUp(keyReverse))
            SetReverse(false);
    }
    const bool any_key = left || right || gas || brake || handbrake;

    float target = 0;
    if (any_key)
        target = right ? 1.0f : (left ? -1.0f : 0.0f);
    else
        target = steerRightHeld ? 1.0f : (steerLeftHeld ? -1.0f : 0.0f);

    const float fdt = engine::Time::FixedDeltaTime();
    if (std::abs(target) > 0.01f)
        uiSteerAxis = MoveTowards(uiSteerAxis, target, buttonSteerHoldSpeed * fdt);
    else if (!steeringWheelHeld)
        uiSteerAxis = MoveTowards(uiSteerAxis, 0.0f, buttonSteerReturnSpeed * fdt);
    uiSteerAxis = Clamp(uiSteerAxis, -1.0f, 1.0f);

    if (any_key) {
        uiBrakeHeld = brake;
        uiHandbrakeHeld = handbrake;
        uiThrottle01 = gas ? 1.0f : 0.0f;
    }

    const float v = ForwardSpeed();
    if (!useReverseButton) {
        if (autoReverseWhenStopped && std::abs(v) < stopThreshold && uiBrakeHeld &&
            uiThrottle01 < 0.05f)
            isReverse = true;
        if (uiThrottle01 > 0.05f)
            isReverse = false;
    } else if (!reverseIsToggle) {
        isReverse = uiReverseHeld;
    }
}

void SimpleCarController_Mobile::Steering() {
    const float s = Speed();
    const float k = Clamp01((s - 5.0f) / 20.0f);
    const float f = 1.0f + k * ((1.0f - speedSensitiveSteer) - 1.0f);
    const float target = uiSteerAxis * maxSteerAngle * f;
    currentSteer += (target - currentSteer) * Clamp01(steerLerp * engine::Time::FixedDeltaTime());
    if (wheelFL)
        wheelFL->steerAngle = currentSteer;
    if (wheelFR)
        wheelFR->steerAngle = currentSteer;
}

void SimpleCarController_Mobile::MotorAndBrakes() {
    const float v = ForwardSpeed();
    const float t = uiThrottle01;
    wantedMotor = 0;
    wantedBrake = 0;
    if (isReverse) {
        // The limit cuts the motor but does not brake. While the truck still rolls forward, -v is
        // negative, so the reverse torque acts and slows it.
        if (t > 0.01f && -v < maxSpeedReverse)
            wantedMotor = -(t * maxReverseTorque);
    } else {
        if (t > 0.01f && v < maxSpeedForward)
            wantedMotor = t * maxMotorTorque;
    }

    // The brake sources are combined by taking the largest, never by adding them up.
    if (uiBrakeHeld)
        wantedBrake = std::max(0.0f, maxBrakeTorque);
    // Engine braking needs a released throttle and some motion, so a standing truck has no brake
    // torque from it. By default it is 0.3 * 8000 = 2400.
    if (std::abs(v) > 0.1f && t < 0.02f)
        wantedBrake = std::max(wantedBrake, engineBraking * maxBrakeTorque);
    if (uiHandbrakeHeld)
        wantedBrake = std::max(wantedBrake, handbrakeTorque);
    // Runs in each step while a brake is held, and before the motor can cancel the brake below;
    // the cooldown keeps the sound from repeating constantly.
    if (uiHandbrakeHeld || uiBrakeHeld)
        TryAirBrake(Speed());
    // Throttle beats the brake pedal but not the handbrake. At the speed limit the motor torque is
    // 0, so the pedal works again even with the throttle held.
    if (std::abs(wantedMotor) > motorCancelsBrakeThreshold && !uiHandbrakeHeld)
        wantedBrake = 0;

    float front = 0, rear = 0;
    // The total is split into fixed shares: 3000 gives 750 on each of four wheels or 1500 on each
    // of two. The share of a missing wheel is not passed on to the others.
    if (allWheelDrive || (frontWheelDrive && rearWheelDrive)) {
        front = rear = 0.25f * wantedMotor;
    } else if (frontWheelDrive) {
        front = 0.5f * wantedMotor;
    } else if (rearWheelDrive) {
        rear = 0.5f * wantedMotor;
    }
    if (wheelFL)
        wheelFL->motorTorque = front;
    if (wheelFR)
        wheelFR->motorTorque = front;
    if (wheelRL)
        wheelRL->motorTorque = rear;
    if (wheelRR)
        wheelRR->motorTorque = rear;
    // All four wheels get the full brake torque, also for the handbrake and whatever the drive
    // layout.
    for (auto* w : {wheelFL.get(), wheelFR.get(), wheelRL.get(), wheelRR.get()})
        if (w)
            w->brakeTorque = wantedBrake;
}

void SimpleCarController_Mobile::TryAirBrake(float speed) {
    if (!sfxSrc || !airBrakeClip)
        return;
    const float now = engine::Time::time();
    // The last time starts at 0, so nothing sounds during the first cooldown period of game time
    // either.
    if (now - lastAirBrakeTime < airBrakeCooldown)
        return;
    // Returning before the time is stored means that braking too slowly does not start the
    // cooldown.
    if (speed < 2.0f)
        return;
    sfxSrc->PlayOneShot(airBrakeClip, 1.0f);
    lastAirBrakeTime = now;
}

void SimpleCarController_Mobile::Downforce() {
    if (downforce <= 0)
        return;
    // Pushes along the truck's own down direction, so on a slope it presses against the slope, and
    // it grows in proportion to speed.
    rb->AddForce(-transform()->up() * downforce * Speed());
}

void SimpleCarController_Mobile::TractionAssist(engine::WheelCollider* wheel) {
    if (!wheel)
        return;
    engine::WheelHit hit;
    // A wheel in the air has no slip to read and keeps the torques it was given.
    if (!wheel->GetGroundHit(hit))
        return;
    const float slip = hit.forwardSlip;
    // Only this step's torque is scaled, so cuts do not build up from step to step. A slip of 0.5
    // with tractionControl 0.5 leaves 1 - 0.25 = 75 % of the motor torque.
    if (slip > 0.2f)
        wheel->motorTorque *= 1.0f - tractionControl * Clamp01(slip);
    // The brake loses at most 30 %, reached at a slip of -1.
    if (slip < -0.3f)
        wheel->brakeTorque *= 1.0f - 0.3f * Clamp01(-slip);
}

// ---- wheel meshes ----

float SimpleCarController_Mobile::CounterRoll(float roll, float factor, float margin,
                                              float maxDelta) {
    float r = roll;
    // Brings 0..360 to a signed angle, so 350 counts as 10 degrees to the other side.
    if (r > 180.0f)
        r -= 360.0f;
    const float a = std::abs(r);
    // Written as a negated test so that a NaN roll also returns 0.
    if (!(a > margin))
        return 0;
    const float sign = r < 0 ? -1.0f : 1.0f;
    float c = -(sign * (a - margin)) * factor;
    // The bound limits the roll plus what is left after the counter-turn. Roll 10, factor 2, bound
    // 15: c is -20 and leaves -10, a total of 20; 5 are allowed, so the rest becomes -5 and c is
    // -15. A roll beyond the bound gets no counter-turn.
    if (maxDelta > 0 && a + std::abs(r + c) > maxDelta) {
        const float allowed = maxDelta - a;
        c = allowed <= 0 ? 0.0f : Clamp(r + c, -allowed, allowed) - r;
    }
    return c;
}

void SimpleCarController_Mobile::PoseMesh(engine::WheelCollider* wheel, engine::Transform* mesh) {
    if (!wheel || !mesh)
        return;
    engine::Vector3 pos;
    engine::Quaternion rot;
    wheel->GetWorldPose(pos, rot);
    mesh->SetPosition(pos);
    if (visualCounterRootRoll && visualRollFactor > 0) {
        const float c = CounterRoll(transform()->EulerAngles().z, visualRollFactor,
                                    visualRollMarginDeg, visualMaxRollDeltaDeg);
        if (std::abs(c) > 0.0001f)
            rot = engine::math::AngleAxis(c, transform()->forward()) * rot;
    }
    mesh->SetRotation(rot);
}

void SimpleCarController_Mobile::SyncWheelMeshes() {
    PoseMesh(wheelFL.get(), meshFL.get());
    PoseMesh(wheelFR.get(), meshFR.get());
    PoseMesh(wheelRL.get(), meshRL.get());
    PoseMesh(wheelRR.get(), meshRR.get());
}

// ---- after each frame ----

void SimpleCarController_Mobile::LateUpdate() {
    const float dt = engine::Time::DeltaTime();
    TurnCabWheel(dt);
    MixEngineSound(dt);
}

void SimpleCarController_Mobile::TurnCabWheel(float dt) {
    if (!steeringWheel)
        return;
    const float n = Clamp(currentSteer / std::max(maxSteerAngle, 1.0f), -1.0f, 1.0f);
    const engine::Quaternion target =
        steeringBaseLocalRot * engine::math::Euler(0, 0, steeringWheelMaxZ * n);
    steeringWheel->SetLocalRotation(engine::math::Slerp(steeringWheel->LocalRotation(), target,
                                                        Clamp01(steeringWheelLerp * dt)));
}

void SimpleCarController_Mobile::MixEngineSound(float dt) {
    if (!idleSrc && !lowSrc && !highSrc)
        return;
    float sum = 0;
    int count = 0;
    auto add = [&](engine::WheelCollider* w) {
        if (!w)
            return;
        // The absolute value makes the engine rev up in reverse as well.
        sum += std::abs(w->rpm());
        ++count;
    };
    if (allWheelDrive || frontWheelDrive) {
        add(wheelFL.get());
        add(wheelFR.get());
    }
    if (allWheelDrive || rearWheelDrive) {
        add(wheelRL.get());
        add(wheelRR.get());
    }
    const float w = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    // The larger of two estimates wins, so the engine revs at full throttle even while the wheels
    // stand still: 700 + 0.6 * 2500 = 2200 with the defaults.
    float target = std::max(idleRPM + w * drivetrainRatio,
                            idleRPM + uiThrottle01 * 0.6f * (redlineRPM - idleRPM));
    target = Clamp(target, idleRPM, redlineRPM);
    engineRPM += (target - engineRPM) * Clamp01(4.0f * dt);

    const float range = redlineRPM - idleRPM;
    // Equal idle and redline values would divide by zero; the engine then counts as idling.
    const float n = range == 0 ? 0.0f : Clamp01((engineRPM - idleRPM) / range);
    const float pitch = pitchAtIdle + n * (pitchAtRedline - pitchAtIdle);
    // The loops overlap to hide the changes: idle is gone at n = 0.5, low peaks at 0.45, and high
    // starts at 0.55. At n = 0.6 the targets are 0, 0.495 and 0.1.
    const float targets[] = {0.7f * Clamp01(1.0f - 2.0f * n),
                             0.9f * Clamp01(1.0f - 3.0f * std::abs(n - 0.45f)),
                             Clamp01(2.0f * (n - 0.55f))};
    engine::AudioSource* sources[] = {idleSrc.get(), lowSrc.get(), highSrc.get()};
    const float fade = Clamp01(engineFadeLerp * dt);
    for (int i = 0; i < 3; ++i) {
        if (!sources[i])
            continue;
        // The pitch follows at once because engineRPM is already smoothed; the volumes get a fade
        // of their own.
        sources[i]->pitch = pitch;
        sources[i]->volume += (targets[i] - sources[i]->volume) * fade;
    }
}

}  // namespace game
