#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {
namespace {

// Brings an angle into [0, 360): 725 gives 5, and -30 keeps its sign through fmod and then becomes
// 330.
float Wrap360(float degrees) {
    if (!std::isfinite(degrees))
        return 0;
    float r = std::fmod(degrees, 360.0f);
    if (r < 0)
        r += 360.0f;
    // A tiny negative angle rounds up to 360.
    if (r >= 360.0f)
        r = 0;
    // Turns -0 into +0, which fmod returns for an input such as -360.
    return r == 0 ? 0 : r;
}

}  // namespace

float Clamp01(float value) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * Clamp01(t);
}

Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * t;
}

float MoveTowards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta)
        return target;
    return current + Sign(target - current) * max_delta;
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float max_delta) {
    const Vector3 to_target = target - current;
    const float distance = glm::length(to_target);
    // The zero test matters for a negative max_delta, where the first test fails and the division
    // below would be by zero.
    if (distance <= max_delta || distance == 0)
        return target;
    return current + to_target / distance * max_delta;
}

float Repeat(float t, float length) {
    if (length == 0)
        return 0;
    // With t = -1 and length = 3 the floor is -1, giving -1 + 3 = 2. The clamp absorbs rounding,
    // so length itself can be returned.
    const float r = Clamp(t - std::floor(t / length) * length, 0.0f, length);
    // An infinite t gives infinity minus infinity, a NaN that passes through Clamp.
    return std::isnan(r) ? 0 : r;
}

float DeltaAngle(float from, float to) {
    // From 10 to 350 this is 340, which becomes -20 below; exactly 180 stays positive.
    float delta = Repeat(to - from, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return delta;
}

float Sign(float value) {
    return value >= 0 ? 1.0f : -1.0f;
}

float Atan2Deg(float y, float x) {
    return std::atan2(y, x) * kRad2Deg;
}

float AsinDeg(float value) {
    if (std::isnan(value))
        return 0;
    return std::asin(Clamp(value, -1.0f, 1.0f)) * kRad2Deg;
}

bool Approximately(float a, float b) {
    // The tolerance scales with the larger value; the tiny floor makes the strict comparison hold
    // for 0 against 0.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), kEpsilon * 8);
}

float ExpBlend(float rate, float step) {
    // An infinite rate with a zero step multiplies to NaN, which Clamp01 turns into 0.
    return Clamp01(1.0f - std::exp(-rate * step));
}

namespace {

bool IsFinite(float v) {
    return std::isfinite(v);
}
bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
float Dot(float a, float b) {
    return a * b;
}
float Dot(Vector3 a, Vector3 b) {
    return glm::dot(a, b);
}

struct Damping {
    float omega;
    float decay;
};

// The decay is a rational approximation of exp(-omega * dt). The floor on the time keeps omega
// finite, and a NaN smooth_time also ends up as the floor because of the argument order of max.
Damping DampingFor(float smooth_time, float dt) {
    const float time = std::max(0.0001f, smooth_time);
    const float omega = 2.0f / time;
    const float x = omega * dt;
    return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}

// A number and a vector are damped alike.
template <class T>
T SmoothDampAny(T current, T target, T& velocity, float smooth_time, float dt) {
    if (!(dt > 0))
        return current;
    const Damping d = DampingFor(smooth_time, dt);
    const T change = current - target;
    const T temp = (velocity + d.omega * change) * dt;
    velocity = (velocity - d.omega * temp) * d.decay;
    T out = target + (change + temp) * d.decay;
    // Never pass the target.
    if (Dot(target - current, out - target) > 0 || !IsFinite(out) || !IsFinite(velocity)) {
        out = target;
        velocity = T(0);
    }
    return out;
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smooth_time, float dt) {
    return SmoothDampAny(current, target, velocity, smooth_time, dt);
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time,
                   float dt) {
    return SmoothDampAny(current, target, velocity, smooth_time, dt);
}

Vector3 Normalize(Vector3 v) {
    // Scaling by the largest component first keeps the length from overflowing.
    const float largest = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    if (!(largest > 0) || !std::isfinite(largest))
        return Vector3(0);
    v /= largest;
    return v / glm::length(v);
}

Quaternion Identity() {
    // The constructor takes w first.
    return Quaternion(1, 0, 0, 0);
}

Quaternion Normalize(Quaternion q) {
    const float largest = std::max({std::abs(q.x), std::abs(q.y), std::abs(q.z), std::abs(q.w)});
    if (!(largest > 0) || !std::isfinite(largest))
        return Identity();
    q /= largest;
    return q / glm::length(q);
}

Quaternion Euler(float pitch_x, float yaw_y, float roll_z) {
    const Quaternion qx = glm::angleAxis(pitch_x * kDeg2Rad, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(yaw_y * kDeg2Rad, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(roll_z * kDeg2Rad, Vector3(0, 0, 1));
    // The rightmost factor acts first.
    return Normalize(qy * qx * qz);
}

Quaternion Euler(Vector3 angles) {
    return Euler(angles.x, angles.y, angles.z);
}

Vector3 EulerAngles(Quaternion q) {
    // glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(Normalize(q));
    auto at = [&](int row, int col) { return m[col][row]; };
    float pitch;
    float yaw;
    float roll;
    // Near straight up or down, yaw and roll turn about the same line, so roll is set to 0 and yaw
    // takes the combined turn: pitch 90, yaw 30, roll 20 reads back as about 90, 10, 0.
    if (std::abs(at(1, 2)) > 0.9999f) {
        pitch = AsinDeg(-at(1, 2));
        yaw = Atan2Deg(-at(2, 0), at(0, 0));
        roll = 0;
    } else {
        pitch = AsinDeg(-at(1, 2));
        yaw = Atan2Deg(at(0, 2), at(2, 2));
        roll = Atan2Deg(at(1, 0), at(1, 1));
    }
    return Vector3(Wrap360(pitch), Wrap360(yaw), Wrap360(roll));
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
    const Vector3 unit = Normalize(axis);
    if (unit == Vector3(0) || !std::isfinite(degrees))
        return Identity();
    return Normalize(glm::angleAxis(degrees * kDeg2Rad, unit));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = Normalize(forward);
    if (f == Vector3(0))
        return Identity();
    auto right_for = [&](Vector3 u) { return glm::cross(Normalize(u), f); };
    Vector3 right = right_for(up);
    // Both vectors are unit length or zero, so this is the squared sine of the angle between them;
    // near zero they are parallel, or up was unusable.
    if (glm::dot(right, right) < 1e-10f) {
        // Looking along up: take the z axis as up, turned so that looking up keeps x as right.
        right = right_for(Vector3(0, 0, glm::dot(f, up) > 0 ? -1.0f : 1.0f));
        // The z axis fails too when forward lies along it, so x serves as up.
        if (glm::dot(right, right) < 1e-10f)
            right = right_for(Vector3(1, 0, 0));
        if (glm::dot(right, right) < 1e-10f)
            right = right_for(Vector3(0, 1, 0));
    }
    right = Normalize(right);
    const Vector3 true_up = glm::cross(f, right);
    // The columns are where x, y and z end up.
    return Normalize(glm::quat_cast(glm::mat3(right, true_up, f)));
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    t = Clamp01(t);
    a = Normalize(a);
    b = Normalize(b);
    float cos_angle = glm::dot(a, b);
    // q and -q are the same rotation, so flipping one picks the shorter arc.
    if (cos_angle < 0) {
        b = -b;
        cos_angle = -cos_angle;
    }
    // Below a turn of roughly 3.6 degrees the sine used as divisor gets small, so a normalized
    // straight blend replaces it.
    if (cos_angle > 0.9995f)
        return Normalize(a + (b - a) * t);
    const float angle = std::acos(std::min(cos_angle, 1.0f));
    const float sin_angle = std::sin(angle);
    const float wa = std::sin((1 - t) * angle) / sin_angle;
    const float wb = std::sin(t * angle) / sin_angle;
    return Normalize(a * wa + b * wb);
}

float Angle(Quaternion a, Quaternion b) {
    const Quaternion turn = glm::conjugate(Normalize(a)) * Normalize(b);
    // atan2 stays accurate for tiny turns, where acos of a w near 1 would not; the absolute w
    // gives q and -q the same angle.
    const float half = std::atan2(glm::length(Vector3(turn.x, turn.y, turn.z)), std::abs(turn.w));
    return half * 2 * kRad2Deg;
}

}  // namespace engine::math
