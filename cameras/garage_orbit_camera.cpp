#include "cameras/garage_orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/data/layer_mask.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/input/screen.h"
#include "platform/input/touch_gesture.h"
#include "platform/physics/physics.h"
#include "platform/scene/time.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_system.h"

namespace game {

using engine::Input;
using engine::Quaternion;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

namespace {

// Turned by the pose rotation, this points from the pivot to the camera; at zero angles the camera
// stands on the negative z side.
constexpr Vector3 kBack{0, 0, -1};

Vector2 PositionOf(const std::vector<Touch>& touches, int fingerId) {
    const Touch* t = engine::FindTouch(touches, fingerId);
    return t ? t->position : Vector2(0, 0);
}

}  // namespace

void GarageOrbitCamera::Fields(engine::TypeBuilder<GarageOrbitCamera>& t) {
    t.Field("target", &GarageOrbitCamera::target);
    t.Field("targetOffset", &GarageOrbitCamera::targetOffset);
    t.Field("yaw", &GarageOrbitCamera::yaw);
    t.Field("pitch", &GarageOrbitCamera::pitch);
    t.Field("roll", &GarageOrbitCamera::roll);
    t.Field("distance", &GarageOrbitCamera::distance);
    t.Field("minDistance", &GarageOrbitCamera::minDistance);
    t.Field("maxDistance", &GarageOrbitCamera::maxDistance);
    t.Field("minPitch", &GarageOrbitCamera::minPitch);
    t.Field("maxPitch", &GarageOrbitCamera::maxPitch);
    t.Field("rotateSpeed", &GarageOrbitCamera::rotateSpeed);
    t.Field("zoomSpeed", &GarageOrbitCamera::zoomSpeed);
    t.Field("pinchZoomSpeed", &GarageOrbitCamera::pinchZoomSpeed);
    t.Field("rotationDeadzonePixels", &GarageOrbitCamera::rotationDeadzonePixels);
    t.Field("ignoreWhenOverUI", &GarageOrbitCamera::ignoreWhenOverUI);
    t.Field("rotateMouseButton", &GarageOrbitCamera::rotateMouseButton);
    t.Field("smooth", &GarageOrbitCamera::smooth);
    t.Field("smoothPosTime", &GarageOrbitCamera::smoothPosTime);
    t.Field("smoothRotTime", &GarageOrbitCamera::smoothRotTime);
    t.Field("avoidClipping", &GarageOrbitCamera::avoidClipping);
    t.Custom("collisionMask",
             [](GarageOrbitCamera& c, const engine::Json& j, engine::ReadContext& ctx) {
                 engine::ReadLayerMask(j, c.collisionMask, ctx);
             });
    t.Field("collisionRadius", &GarageOrbitCamera::collisionRadius);
    t.Field("collisionBuffer", &GarageOrbitCamera::collisionBuffer);
    t.Field("collisionReturnSpeed", &GarageOrbitCamera::collisionReturnSpeed);
    t.Field("enforceMinCameraY", &GarageOrbitCamera::enforceMinCameraY);
    t.Field("minCameraY", &GarageOrbitCamera::minCameraY);
    t.Field("minYBuffer", &GarageOrbitCamera::minYBuffer);
    t.Method("SnapNow", &GarageOrbitCamera::SnapNow);
}

ENGINE_REGISTER_COMPONENT(GarageOrbitCamera);

// A null target is ignored, so this call can't clear the target. The camera isn't moved here; the
// next LateUpdate does that.
void GarageOrbitCamera::SetTarget(engine::Ref<engine::Transform> newTarget, bool keepView) {
    if (!newTarget)
        return;
    if (keepView) {
        const Vector3 u = transform()->position() - (newTarget->position() + targetOffset);
        const float length = glm::length(u);
        // On the pivot itself there is no direction to derive angles from, so the pose stays as it
        // was and just the target changes.
        if (length > 0.0001f) {
            const Vector3 n = u / length;
            // Reverses the placement formula: a camera on the +x side of the pivot has n = (1, 0,
            // 0), which gives -90 and becomes 270 after the wrap below.
            float y = math::Atan2Deg(-n.x, -n.z);
            if (y < 0)
                y += 360;
            // -0.00001 + 360 rounds to 360.
            if (y >= 360)
                y = 0;
            yaw = y;
            pitch = math::Clamp(math::AsinDeg(n.y), minPitch, maxPitch);
            // Both distances are set together so the arm doesn't glide from its old length. A
            // length outside the limits is clamped, so the camera still moves in that case.
            distance = _currentDistance = math::Clamp(length, minDistance, maxDistance);
        }
    } else {
        // distance itself keeps its raw value until the next LateUpdate clamps it.
        _currentDistance = math::Clamp(distance, minDistance, maxDistance);
    }
    target = newTarget;
}

// yaw is taken without wrapping. _currentDistance is clamped but not set to the new distance, so
// LateUpdate shortens the arm at once or lengthens it at collisionReturnSpeed.
void GarageOrbitCamera::SetPose(float newYaw, float newPitch, float newRoll, float newDistance) {
    yaw = newYaw;
    pitch = math::Clamp(newPitch, minPitch, maxPitch);
    roll = newRoll;
    distance = math::Clamp(newDistance, minDistance, maxDistance);
    _currentDistance = math::Clamp(_currentDistance, minDistance, maxDistance);
}

// Uses the present arm length, not distance, and skips the obstacle cast, the height limit and the
// smoothing. After a SetPose from 6 to 20 it therefore places the camera 6 away.
void GarageOrbitCamera::SnapNow() {
    if (!target)
        return;
    pitch = math::Clamp(pitch, minPitch, maxPitch);
    distance = math::Clamp(distance, minDistance, maxDistance);
    const Quaternion q = math::Euler(pitch, yaw, roll);
    const Vector3 pivot = target->position() + targetOffset;
    const float d = math::Clamp(_currentDistance, minDistance, maxDistance);
    transform()->SetPositionAndRotation(pivot + q * kBack * d, q);
}

// Starts at the full requested distance, leaving the first LateUpdate to pull the arm in, and
// drops gestures left from before the component was disabled.
void GarageOrbitCamera::OnEnable() {
    _currentDistance = math::Clamp(distance, minDistance, maxDistance);
    ResetTouchState();
}

// An id of -1 means no finger. _lastPinchDistance needs no reset because both ways into a pinch
// set it.
void GarageOrbitCamera::ResetTouchState() {
    _gesture = Gesture::None;
    _rotateFingerId = _pinchFingerId0 = _pinchFingerId1 = -1;
    _lastPosById.clear();
    _uiBlockedFingers.clear();
    _prevTouchCount = 0;
    _suppressThisFrame = false;
}

void GarageOrbitCamera::LateUpdate() {
    if (!target)
        return;
    HandleInput();
    pitch = math::Clamp(pitch, minPitch, maxPitch);
    distance = math::Clamp(distance, minDistance, maxDistance);

    const float udt = engine::Time::UnscaledDeltaTime();
    const Quaternion q = math::Euler(pitch, yaw, roll);
    const Vector3 pivot = target->position() + targetOffset;
    const Vector3 back = q * kBack;

    float wanted = distance;
    if (avoidClipping) {
        engine::RaycastHit hit;
        if (engine::Physics::SphereCast(pivot, collisionRadius, back, hit, distance, collisionMask,
                                        engine::QueryTriggerInteraction::Ignore))
            wanted = std::min(distance, std::max(minDistance, hit.distance - collisionBuffer));
    }
    if (wanted < _currentDistance)
        _currentDistance = wanted;
    else
        _currentDistance = math::MoveTowards(_currentDistance, wanted, collisionReturnSpeed * udt);

    Vector3 point = pivot + back * _currentDistance;
    const float floor = minCameraY + minYBuffer;
    if (enforceMinCameraY && point.y < floor) {
        const Vector3 v(point.x - pivot.x, floor - pivot.y, point.z - pivot.z);
        if (glm::dot(v, v) > 0.000001f)
            point = pivot + (v / glm::length(v)) * _currentDistance;
    }

    engine::Transform* t = transform();
    if (smooth) {
        t->SetPosition(math::SmoothDamp(t->position(), point, _posVel, smoothPosTime,
                                        engine::Time::DeltaTime()));
        if (!_rotInit) {
            t->SetRotation(q);
            _rotInit = true;
        }
        const float blend = 1 - std::exp(-udt / std::max(smoothRotTime, 0.0001f));
        t->SetRotation(math::Slerp(t->rotation(), q, blend));
    } else {
        t->SetPositionAndRotation(point, q);
    }
}

void GarageOrbitCamera::HandleInput() {
    if (Input::TouchCount() == 0 && !(ignoreWhenOverUI && IsPointerOverUI()))
        HandleMouse();
    HandleTouches();
}

void GarageOrbitCamera::HandleMouse() {
    const float udt = engine::Time::UnscaledDeltaTime();
    if (Input::GetMouseButton(rotateMouseButton)) {
        yaw += Input::GetAxis("Mouse X") * rotateSpeed * udt;
        pitch -= Input::GetAxis("Mouse Y") * rotateSpeed * udt;
    }
    const float scroll = Input::MouseScrollDelta().y;
    if (std::abs(scroll) > 0.0001f)
        distance = math::Clamp(distance - scroll * zoomSpeed * udt, minDistance, maxDistance);
}

bool GarageOrbitCamera::IsPointerOverUI() const {
    const engine::EventSystem* events = engine::EventSystem::current();
    if (!events)
        return false;
    if (Input::MousePresent() &&
        events->IsPointerOverGameObject(engine::PointerEventData::kMouseLeftId))
        return true;
    for (int i = 0; i < Input::TouchCount(); ++i) {
        if (events->IsPointerOverGameObject(Input::GetTouch(i).fingerId))
            return true;
    }
    return false;
}

void GarageOrbitCamera::HandleTouches() {
    const std::vector<Touch> touches = engine::CurrentTouches();
    const int count = static_cast<int>(touches.size());
    _suppressThisFrame = count != _prevTouchCount;
    _prevTouchCount = count;
    if (count == 0) {
        ResetTouchState();
        return;
    }

    const engine::EventSystem* events = engine::EventSystem::current();
    engine::UpdateLockedFingers(_uiBlockedFingers, touches, [&](const Touch& touch) {
        return ignoreWhenOverUI && events && events->IsPointerOverGameObject(touch.fingerId);
    });
    const std::vector<Touch> live = engine::UnlockedTouches(touches, _uiBlockedFingers);
    for (const Touch& touch : live) {
        if (touch.phase == TouchPhase::Began || engine::IsEnding(touch.phase))
            _suppressThisFrame = true;
    }
    if (live.empty()) {
        _gesture = Gesture::None;
        return;
    }
    for (const Touch& touch : live) {
        if (touch.phase == TouchPhase::Began || !_lastPosById.count(touch.fingerId))
            _lastPosById[touch.fingerId] = touch.position;
    }
    switch (_gesture) {
        case Gesture::None:
            StartGesture(live);
            break;
        case Gesture::RotateOne:
            RotateStep(live);
            break;
        case Gesture::PinchTwo:
            PinchStep(live);
            break;
    }
}

void GarageOrbitCamera::Store(const std::vector<Touch>& live, int fingerId) {
    _lastPosById[fingerId] = PositionOf(live, fingerId);
}

void GarageOrbitCamera::StartRotate(const std::vector<Touch>& live) {
    _gesture = Gesture::RotateOne;
    _rotateFingerId = live[0].fingerId;
    Store(live, _rotateFingerId);
}

void GarageOrbitCamera::StartPinch(int fingerId0, int fingerId1, const std::vector<Touch>& live) {
    _gesture = Gesture::PinchTwo;
    _pinchFingerId0 = fingerId0;
    _pinchFingerId1 = fingerId1;
    Store(live, _pinchFingerId0);
    Store(live, _pinchFingerId1);
    _lastPinchDistance =
        glm::length(PositionOf(live, _pinchFingerId0) - PositionOf(live, _pinchFingerId1));
}

// A new gesture neither turns nor zooms in its first frame.
void GarageOrbitCamera::StartGesture(const std::vector<Touch>& live) {
    if (live.size() == 1)
        StartRotate(live);
    else
        StartPinch(live[0].fingerId, live[1].fingerId, live);
}

void GarageOrbitCamera::RotateStep(const std::vector<Touch>& live) {
    if (live.size() >= 2) {
        // The rotating finger stays in the pinch, joined by the first other one.
        const int first = _rotateFingerId != -1 ? _rotateFingerId : live[0].fingerId;
        int second = live[0].fingerId;
        for (const Touch& touch : live) {
            if (touch.fingerId != first) {
                second = touch.fingerId;
                break;
            }
        }
        StartPinch(first, second, live);
        _suppressThisFrame = true;
        return;
    }
    const Touch* finger = engine::FindTouch(live, _rotateFingerId);
    if (!finger) {
        _gesture = Gesture::None;
        _rotateFingerId = -1;
        return;
    }
    // A suppressed frame keeps the last position, so the next step spans both frames.
    if (_suppressThisFrame)
        return;
    const Vector2 last = _lastPosById[_rotateFingerId];
    _lastPosById[_rotateFingerId] = finger->position;
    const Vector2 step = finger->position - last;
    const float dead = rotationDeadzonePixels;
    if (finger->phase != TouchPhase::Moved || glm::dot(step, step) <= dead * dead)
        return;
    // The same drag in inches turns the view alike on every screen.
    const float dpi = engine::Screen::dpi();
    const float k = dpi > 0 ? dpi / 160 * 8 : 8;
    const float udt = engine::Time::UnscaledDeltaTime();
    yaw += step.x / k * rotateSpeed * udt;
    pitch -= step.y / k * rotateSpeed * udt;
}

void GarageOrbitCamera::PinchStep(const std::vector<Touch>& live) {
    if (live.size() == 1) {
        StartRotate(live);
        _suppressThisFrame = true;
        return;
    }
    const Touch* a = engine::FindTouch(live, _pinchFingerId0);
    const Touch* b = engine::FindTouch(live, _pinchFingerId1);
    if (!a || !b) {
        StartPinch(live[0].fingerId, live[1].fingerId, live);
        _suppressThisFrame = true;
        return;
    }
    const float span = glm::length(a->position - b->position);
    if (!_suppressThisFrame && a->phase != TouchPhase::Began && b->phase != TouchPhase::Began) {
        const float udt = engine::Time::UnscaledDeltaTime();
        distance = math::Clamp(distance - (span - _lastPinchDistance) * pinchZoomSpeed * udt,
                               minDistance, maxDistance);
    }
    _lastPinchDistance = span;
    _lastPosById[_pinchFingerId0] = a->position;
    _lastPosById[_pinchFingerId1] = b->position;
}

}  // namespace game
