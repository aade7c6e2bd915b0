/*
 * Copies vectors, rotations and poses component by component, and tests them for NaN and infinity.
 */
#pragma once

// Conversions between the engine's glm types and Bullet's; used inside platform/physics only.

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

namespace engine::physics_detail {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion ToGlm(const btQuaternion& q) {
    // The engine's quaternion takes w first, Bullet's takes it last; mixing them up gives a wrong
    // rotation without an error.
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline btTransform MakeTransform(Vector3 position, Quaternion rotation) {
    // A pose carries no scale, so scale has to be baked into the shapes.
    return btTransform(ToBt(rotation), ToBt(position));
}

inline bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace engine::physics_detail
