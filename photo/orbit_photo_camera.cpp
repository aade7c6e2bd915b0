#include "photo/orbit_photo_camera.h"

#include <cmath>

#include "driving/ui_input_locker.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/input/screen.h"
#include "platform/input/touch_gesture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/event_system.h"

namespace game {

using engine::Input;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

namespace {

// The fraction of value in min..max, clamped; `equal` when the limits are the same.
float Fraction(float value, float min, float max, float equal) {
    // Equal limits would make the division below one by zero.
    if (max == min)
        return equal;
    return math::Clamp01((value - min) / (max - min));
}

// The share of the remaining gap to close in this frame. Being exponential, it closes the same
// share over a given time at any frame rate: at rate 16 a 1/60 s frame closes 1 - e^-0.267, about
// 0.23.
float Step(float rate, float udt) {
    return math::Clamp01(1 - std::exp(-rate * udt));
}

}  // namespace

void OrbitPhotoCamera::Fields(engine::TypeBuilder<OrbitPhotoCamera>& t) {
    using C = OrbitPhotoCamera;
    t.Field("target", &C::target);
    t.Field("yaw", &C::yaw);
    t.Field("pitch", &C::pitch);
    t.Field("minPitch", &C::minPitch);
    t.Field("maxPitch", &C::maxPitch);
    t.Field("orbitSensitivity", &C::orbitSensitivity);
    t.Field("distance", &C::distance);
    t.Field("minDistance", &C::minDistance);
    t.Field("maxDistance", &C::maxDistance);
    t.Field("zoomSensitivity", &C::zoomSensitivity);
    t.Field("zoomLerpSpeed", &C::zoomLerpSpeed);
    t.Field("heightOffset", &C::heightOffset);
    t.Field("minHeight", &C::minHeight);
    t.Field("maxHeight", &C::maxHeight);
    t.Field("heightLerpSpeed", &C::heightLerpSpeed);
    t.Field("xOffset", &C::xOffset);
    t.Field("minX", &C::minX);
    t.Field("maxX", &C::maxX);
    t.Field("xLerpSpeed", &C::xLerpSpeed);
    t.Field("cam", &C::cam);
    t.Field("minFov", &C::minFov);
    t.Field("maxFov", &C::maxFov);
    t.Field("orbitLerpSpeed", &C::orbitLerpSpeed);
    t.Method("SetZoom01", &C::SetZoom01);
    t.Method("SetHeight01", &C::SetHeight01);
    t.Method("SetX01", &C::SetX01);
    t.Method("SetFOV", &C::SetFOV);
}

ENGINE_REGISTER_COMPONENT(OrbitPhotoCamera);

void OrbitPhotoCamera::SetZoom01(float t) {
    // Inverted, because full zoom means nearest: with limits 2 and 30, t = 0.25 gives 2 + 0.75 *
    // 28 = 23.
    const float c = 1 - math::Clamp01(t);
    _targetDistance = minDistance + c * (maxDistance - minDistance);
}

void OrbitPhotoCamera::SetHeight01(float t) {
    _targetHeight = minHeight + math::Clamp01(t) * (maxHeight - minHeight);
}

void OrbitPhotoCamera::SetX01(float t) {
    _targetX = minX + math::Clamp01(t) * (maxX - minX);
}

void OrbitPhotoCamera::SetFOV(float fov) {
    if (cam)
        cam->fieldOfView = math::Clamp(fov, minFov, maxFov);
}

float OrbitPhotoCamera::GetZoom01() const {
    // Reads the gliding distance, not the goal. With equal limits Fraction gives 0, so the zoom
    // reads 1.
    return 1 - Fraction(distance, minDistance, maxDistance, 0);
}

float OrbitPhotoCamera::GetHeight01() const {
    return Fraction(heightOffset, minHeight, maxHeight, 0);
}

float OrbitPhotoCamera::GetX01() const {
    return Fraction(xOffset, minX, maxX, 0);
}

void OrbitPhotoCamera::Orbit(Vector2 pixels) {
    const Vector2 d = pixels * orbitSensitivity * engine::Time::UnscaledDeltaTime() * 0.1f;
    _targetYaw += d.x;
    _targetPitch = math::Clamp(_targetPitch - d.y, minPitch, maxPitch);
}

void OrbitPhotoCamera::Pinch(float inches) {
    // A NaN would stick in the goal and spread from there to the distance and the camera position.
    if (!std::isfinite(inches))
        return;
    _targetDistance =
        math::Clamp(_targetDistance - inches * zoomSensitivity * 2, minDistance, maxDistance);
}

void OrbitPhotoCamera::OnEnable() {
    // Only the goals are clamped here; a current height or x outside its limits glides in.
    _targetPitch = math::Clamp(pitch, minPitch, maxPitch);
    _targetHeight = math::Clamp(heightOffset, minHeight, maxHeight);
    _targetDistance = math::Clamp(distance, minDistance, maxDistance);
    _targetYaw = yaw;
    _targetX = math::Clamp(xOffset, minX, maxX);
    // A camera already assigned wins over the one on this object.
    if (!cam)
        cam = GetComponent<engine::Camera>();
}

void OrbitPhotoCamera::LateUpdate() {
    if (!target || !cam)
        return;
    UpdateUiGuards();
    HandleOrbitInput();
    HandleZoomInput();

    const float udt = engine::Time::UnscaledDeltaTime();
    const float orbit = Step(orbitLerpSpeed, udt);
    yaw += (_targetYaw - yaw) * orbit;
    pitch += (_targetPitch - pitch) * orbit;
    pitch = math::Clamp(pitch, minPitch, maxPitch);
    distance += (_targetDistance - distance) * Step(zoomLerpSpeed, udt);
    distance = math::Clamp(distance, minDistance, maxDistance);
    xOffset += (_targetX - xOffset) * Step(xLerpSpeed, udt);
    heightOffset += (_targetHeight - heightOffset) * Step(heightLerpSpeed, udt);
    _targetHeight = math::Clamp(_targetHeight, minHeight, maxHeight);
    _targetX = math::Clamp(_targetX, minX, maxX);

    const Vector3 pivot = target->position() + Vector3(xOffset, heightOffset, 0);
    const Vector3 at = pivot + math::Euler(pitch, yaw, 0) * Vector3(0, 0, -1) * distance;
    transform()->SetPositionAndRotation(at, math::LookRotation(pivot - at, Vector3(0, 1, 0)));
}

bool OrbitPhotoCamera::IsPointerOverUI(int touchId) {
    const engine::EventSystem* events = engine::EventSystem::current();
    // Negative ids, and any id while there is no event system, count as off the interface.
    return touchId >= 0 && events && events->IsPointerOverGameObject(touchId);
}

void OrbitPhotoCamera::UpdateUiGuards() {
    engine::UpdateLockedFingers(_uiTouchIds, engine::CurrentTouches(),
                                [](const Touch& touch) { return IsPointerOverUI(touch.fingerId); });
}

void OrbitPhotoCamera::HandleOrbitInput() {
    if (UIInputLocker::AnyActive() || IsBlockedByUiStart()) {
        _dragging = false;
        return;
    }
    if (Input::TouchCount() != 1)
        return;
    const Touch touch = Input::GetTouch(0);
    if (_uiTouchIds.count(touch.fingerId)) {
        _dragging = false;
        return;
    }
    switch (touch.phase) {
        case TouchPhase::Began:
            _dragging = !IsPointerOverUI(touch.fingerId);
            if (_dragging)
                _lastPointerPos = touch.position;
            break;
        case TouchPhase::Moved:
            if (_dragging) {
                const Vector2 delta = touch.position - _lastPointerPos;
                _lastPointerPos = touch.position;
                Orbit(delta);
            }
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            _dragging = false;
            break;
        case TouchPhase::Stationary:
            break;
    }
}

void OrbitPhotoCamera::HandleZoomInput() {
    if (UIInputLocker::AnyActive() || Input::TouchCount() < 2)
        return;
    const Touch a = Input::GetTouch(0);
    const Touch b = Input::GetTouch(1);
    if (_uiTouchIds.count(a.fingerId) || _uiTouchIds.count(b.fingerId))
        return;
    // Without a known density there is no inch to measure the pinch in.
    const float dpi = engine::Screen::dpi();
    if (!(dpi > 0))
        return;
    Pinch(engine::PinchSpanChange(a, b) / dpi);
}

}  // namespace game
