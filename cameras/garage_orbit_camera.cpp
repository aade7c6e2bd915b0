/*
 * Turns mouse and touch input into a yaw, pitch and distance, then places the camera on that pose
 * around the target. LateUpdate reads input, clamps the pose, shortens the arm in front of
 * obstacles, applies the height limit and finally writes the transform, eased or at once. distance
 * is the requested zoom while _currentDistance is the arm length in use, so an obstacle does not
 * overwrite the user's choice. Touches are first filtered against the interface, then drive a
 * small state machine that compares finger positions with those stored in earlier frames.
 */
#include "cameras/garage_orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/data/layer_mask.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/input/screen.h"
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

// The result points into the given vector, so it must not outlive that vector or a change to it.
const Touch* FindTouch(const std::vector<Touch>& touches, int fingerId) {
    for (const Touch& t : touches) {
        if (t.fingerId == fingerId)
            return &t;
    }
    return nullptr;
}

Vector2 PositionOf(const std::vector<Touch>& touches, int fingerId) {
    const Touch* t = FindTouch(touches, fingerId);
    return t ? t->position : Vector2(0, 0);
}

bool Ending(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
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
    // Must follow HandleInput, because drags change pitch without clamping it.
    pitch = math::Clamp(pitch, minPitch, maxPitch);
    distance = math::Clamp(distance, minDistance, maxDistance);

    // Unscaled time keeps turning, zooming and the arm's return working while the time scale is
    // zero.
    const float udt = engine::Time::unscaledDeltaTime();
    const Quaternion q = math::Euler(pitch, yaw, roll);
    const Vector3 pivot = target->position() + targetOffset;
    const Vector3 back = q * kBack;

    float wanted = distance;
    if (avoidClipping) {
        engine::RaycastHit hit;
        // The sphere's travel minus the buffer gives the arm length. A wall face 3 units away
        // gives 3 - 0.25 - 0.05 = 2.7; one at 1 unit would give 0.7 and is held at minDistance,
        // 1.5.
        if (engine::Physics::SphereCast(pivot, collisionRadius, back, hit, distance, collisionMask,
                                        engine::QueryTriggerInteraction::Ignore))
            wanted = std::min(distance, std::max(minDistance, hit.distance - collisionBuffer));
    }
    // Inward moves happen at once so that an obstacle doesn't cover the view, while outward moves
    // are limited to 8 units per second by default. The same rule applies when the user zooms.
    if (wanted < _currentDistance)
        _currentDistance = wanted;
    else
        _currentDistance = math::MoveTowards(_currentDistance, wanted, collisionReturnSpeed * udt);

    Vector3 point = pivot + back * _currentDistance;
    const float floor = minCameraY + minYBuffer;
    if (enforceMinCameraY && point.y < floor) {
        // Takes the direction from the pivot to the point raised to the floor height, then
        // rescales it to the arm length. The camera swings up around the pivot instead of coming
        // nearer, and q is left unchanged.
        const Vector3 v(point.x - pivot.x, floor - pivot.y, point.z - pivot.z);
        if (glm::dot(v, v) > 0.000001f)
            point = pivot + (v / glm::length(v)) * _currentDistance;
    }

    engine::Transform* t = transform();
    if (smooth) {
        // Position eases on scaled time, unlike the rotation below, so at time scale zero the
        // camera turns where it stands.
        t->setPosition(math::SmoothDamp(t->position(), point, _posVel, smoothPosTime,
                                        engine::Time::deltaTime()));
        // The first smoothed frame takes the rotation directly, so the view doesn't swing in from
        // the object's initial rotation. The flag then stays set, even across a disable and
        // enable.
        if (!_rotInit) {
            t->setRotation(q);
            _rotInit = true;
        }
        // An exponential blend makes the easing independent of the frame rate. With 0.08 at 60
        // frames per second it covers about 19% of the remaining angle per frame; the lower bound
        // avoids dividing by zero.
        const float blend = 1 - std::exp(-udt / std::max(smoothRotTime, 0.0001f));
        t->setRotation(math::Slerp(t->rotation(), q, blend));
    } else {
        t->SetPositionAndRotation(point, q);
    }
}

void GarageOrbitCamera::HandleInput() {
    // The mouse is tested against the interface in every frame, so a drag pauses while it crosses
    // a control. Fingers are judged just when they land.
    if (Input::touchCount() == 0 && !(ignoreWhenOverUI && IsPointerOverUI()))
        HandleMouse();
    // Runs with no touches too, since that is when the gesture state is reset.
    HandleTouches();
}

void GarageOrbitCamera::HandleMouse() {
    const float udt = engine::Time::unscaledDeltaTime();
    if (Input::GetMouseButton(rotateMouseButton)) {
        yaw += Input::GetAxis("Mouse X") * rotateSpeed * udt;
        pitch -= Input::GetAxis("Mouse Y") * rotateSpeed * udt;
    }
    // The wheel works without the rotate button. One notch up at 60 frames per second brings the
    // camera 6 / 60 = 0.1 nearer.
    const float scroll = Input::mouseScrollDelta().y;
    if (std::abs(scroll) > 0.0001f)
        distance = math::Clamp(distance - scroll * zoomSpeed * udt, minDistance, maxDistance);
}

bool GarageOrbitCamera::IsPointerOverUI() const {
    const engine::EventSystem* events = engine::EventSystem::current();
    if (!events)
        return false;
    if (Input::mousePresent() &&
        events->IsPointerOverGameObject(engine::PointerEventData::kMouseLeftId))
        return true;
    for (int i = 0; i < Input::touchCount(); ++i) {
        if (events->IsPointerOverGameObject(Input::GetTouch(i).fingerId))
            return true;
    }
    return false;
}

void GarageOrbitCamera::HandleTouches() {
    const int count = Input::touchCount();
    // Counts blocked fingers as well, so a finger landing on a button also suppresses one frame of
    // an orbit.
    _suppressThisFrame = count != _prevTouchCount;
    _prevTouchCount = count;
    if (count == 0) {
        ResetTouchState();
        return;
    }

    const engine::EventSystem* events = engine::EventSystem::current();
    std::vector<Touch> touches;
    for (int i = 0; i < count; ++i)
        touches.push_back(Input::GetTouch(i));
    for (const Touch& touch : touches) {
        // A new touch decides afresh: finger ids are reused, and one whose end was missed
        // (no target meanwhile) must not block the next finger that gets the id.
        if (touch.phase == TouchPhase::Began) {
            // The decision holds until the finger lifts: one that slides off a control stays
            // blocked, and one that began on open screen keeps control when it crosses the
            // interface.
            if (ignoreWhenOverUI && events && events->IsPointerOverGameObject(touch.fingerId))
                _uiBlockedFingers.insert(touch.fingerId);
            else
                _uiBlockedFingers.erase(touch.fingerId);
        } else if (Ending(touch.phase)) {
            // Unblocking happens before the filter below, so a blocked finger joins the live ones
            // in its last frame. Suppression keeps that frame from turning or zooming.
            _uiBlockedFingers.erase(touch.fingerId);
        }
    }

    std::vector<Touch> live;
    for (const Touch& touch : touches) {
        if (_uiBlockedFingers.count(touch.fingerId))
            continue;
        live.push_back(touch);
        if (touch.phase == TouchPhase::Began || Ending(touch.phase))
            _suppressThisFrame = true;
    }
    // A full reset here would empty _uiBlockedFingers and let a finger still resting on a control
    // take over.
    if (live.empty()) {
        _gesture = Gesture::None;
        return;
    }
    // A reused id must not inherit its predecessor's position, and a finger whose landing was
    // missed needs a starting point.
    for (const Touch& touch : live) {
        if (touch.phase == TouchPhase::Began || !_lastPosById.count(touch.fingerId))
            _lastPosById[touch.fingerId] = touch.position;
    }
    GestureStep(live);
}

void GarageOrbitCamera::Store(const std::vector<Touch>& live, int fingerId) {
    _lastPosById[fingerId] = PositionOf(live, fingerId);
}

// Needs at least two live fingers. Measuring the new pair's span here keeps the next zoom step
// from comparing two different pairs.
void GarageOrbitCamera::RepickPinch(const std::vector<Touch>& live) {
    _pinchFingerId0 = live[0].fingerId;
    _pinchFingerId1 = live[1].fingerId;
    Store(live, _pinchFingerId0);
    Store(live, _pinchFingerId1);
    _lastPinchDistance = glm::length(live[0].position - live[1].position);
}

void GarageOrbitCamera::GestureStep(const std::vector<Touch>& live) {
    const float udt = engine::Time::unscaledDeltaTime();
    switch (_gesture) {
        case Gesture::None:
            if (live.size() == 1) {
                _gesture = Gesture::RotateOne;
                _rotateFingerId = live[0].fingerId;
                Store(live, _rotateFingerId);
            } else {
                _gesture = Gesture::PinchTwo;
                RepickPinch(live);
            }
            break;

        case Gesture::RotateOne:
            if (live.size() >= 2) {
                _gesture = Gesture::PinchTwo;
                // The orbiting finger stays in the pair, and the first other live finger joins it.
                _pinchFingerId0 = _rotateFingerId != -1 ? _rotateFingerId : live[0].fingerId;
                _pinchFingerId1 = live[0].fingerId;
                for (const Touch& touch : live) {
                    if (touch.fingerId != _pinchFingerId0) {
                        _pinchFingerId1 = touch.fingerId;
                        break;
                    }
                }
                Store(live, _pinchFingerId0);
                Store(live, _pinchFingerId1);
                _lastPinchDistance = glm::length(PositionOf(live, _pinchFingerId0) -
                                                 PositionOf(live, _pinchFingerId1));
                _suppressThisFrame = true;
                break;
            }
            if (const Touch* finger = FindTouch(live, _rotateFingerId)) {
                if (!_suppressThisFrame) {
                    const Vector2 last = _lastPosById[_rotateFingerId];
                    // Stored before the dead zone test, so small steps don't add up: a drag of 1
                    // pixel per frame does not turn the camera. In a suppressed frame nothing is
                    // stored, and the next step spans both frames.
                    _lastPosById[_rotateFingerId] = finger->position;
                    const Vector2 step = finger->position - last;
                    const float dead = rotationDeadzonePixels;
                    if (finger->phase == TouchPhase::Moved && glm::dot(step, step) > dead * dead) {
                        const float dpi = engine::Screen::dpi();
                        // Scaling by dpi makes the same physical drag turn by the same angle. At
                        // 160 dpi, 40 pixels give 40 / 8 * 140 / 60, about 11.7 degrees, at 60
                        // frames per second.
                        const float k = dpi > 0 ? dpi / 160 * 8 : 8;
                        yaw += step.x / k * rotateSpeed * udt;
                        pitch -= step.y / k * rotateSpeed * udt;
                    }
                }
            } else {
                // Another finger may remain; it is picked up from the None state in the next
                // frame.
                _gesture = Gesture::None;
                _rotateFingerId = -1;
            }
            break;

        case Gesture::PinchTwo: {
            if (live.size() == 1) {
                _gesture = Gesture::RotateOne;
                _rotateFingerId = live[0].fingerId;
                Store(live, _rotateFingerId);
                _suppressThisFrame = true;
                break;
            }
            const Touch* a = FindTouch(live, _pinchFingerId0);
            const Touch* b = FindTouch(live, _pinchFingerId1);
            // Two or more fingers remain but one of the pair is gone, so a new pair starts from
            // its own span.
            if (!a || !b) {
                RepickPinch(live);
                _suppressThisFrame = true;
                break;
            }
            const float span = glm::length(a->position - b->position);
            if (!_suppressThisFrame && a->phase != TouchPhase::Began &&
                b->phase != TouchPhase::Began)
                distance =
                    math::Clamp(distance - (span - _lastPinchDistance) * pinchZoomSpeed * udt,
                                minDistance, maxDistance);
            // Updated in suppressed frames too, so a spread made during one is dropped rather than
            // applied later, unlike the orbit's step.
            _lastPinchDistance = span;
            _lastPosById[_pinchFingerId0] = a->position;
            _lastPosById[_pinchFingerId1] = b->position;
            break;
        }
    }
}

}  // namespace game
