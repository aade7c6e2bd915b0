#pragma once

#include <type_traits>

#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

// Angles are in degrees. Axes: x right, y up, z forward.
namespace math {

inline constexpr float kDeg2Rad = 0.017453292f;
inline constexpr float kRad2Deg = 57.29578f;
// The smallest positive float.
inline constexpr float kEpsilon = 1.401298464e-45f;

template <typename T>
requires std::is_arithmetic_v<T>
constexpr T Clamp(T value, T min, T max) {
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
// NaN gives 0.
float Clamp01(float value);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
Vector3 Lerp(Vector3 a, Vector3 b, float t);
Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
// Steps toward the target by at most max_delta, landing on it exactly.
float MoveTowards(float current, float target, float max_delta);
Vector3 MoveTowards(Vector3 current, Vector3 target, float max_delta);
// Wraps t into [0, length].
float Repeat(float t, float length);
// The shortest turn from one angle to another, in (-180, 180].
float DeltaAngle(float from, float to);
// 1 for zero and positive values, else -1.
float Sign(float value);
float Atan2Deg(float y, float x);
float AsinDeg(float value);
bool Approximately(float a, float b);
// The share of the remaining distance covered in one step at an exponential rate.
float ExpBlend(float rate, float step);

// A critically damped spring toward the target; velocity is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smooth_time, float dt);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time, float dt);

// Zero, infinite or NaN length gives the zero vector.
Vector3 Normalize(Vector3 v);

Quaternion Identity();
// Zero or NaN gives the identity.
Quaternion Normalize(Quaternion q);
// Rotates about z, then x, then y.
Quaternion Euler(float pitch_x, float yaw_y, float roll_z);
Quaternion Euler(Vector3 angles);
// Each angle in [0, 360).
Vector3 EulerAngles(Quaternion q);
// A zero axis gives the identity.
Quaternion AngleAxis(float degrees, Vector3 axis);
// Turns +z to forward with +y as close to up as it can be.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3(0, 1, 0));
// Along the shorter arc; t is clamped to [0, 1].
Quaternion Slerp(Quaternion a, Quaternion b, float t);
// The angle of the turn from a to b, in [0, 180].
float Angle(Quaternion a, Quaternion b);

}  // namespace math
}  // namespace engine
