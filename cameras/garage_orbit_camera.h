#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/input/touch.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

// A stand-alone orbit camera that shows a model: circles `target` at yaw, pitch, roll and
// distance; one finger or a mouse button turns it, a pinch or the wheel zooms it; it is pulled in
// front of obstacles, optionally kept above a height, and smoothed. Frames in which the set of
// fingers changes neither turn nor zoom, so adding and lifting fingers never makes it jump.
// Everything runs in LateUpdate, and only while it has a target.
//
// collisionMask should leave out the layers of the shown model itself (scene data).
class GarageOrbitCamera : public engine::Component {
  public:
    enum class Gesture { None = 0, RotateOne = 1, PinchTwo = 2 };

    engine::Ref<engine::Transform> target;
    engine::Vector3 targetOffset{0, 0, 0};

    float yaw = 0;
    float pitch = 20;
    float roll = 0;

    float distance = 6;
    float minDistance = 1.5f;
    float maxDistance = 20;

    float minPitch = -10;
    float maxPitch = 75;

    float rotateSpeed = 140;
    float zoomSpeed = 6;
    float pinchZoomSpeed = 0.02f;

    float rotationDeadzonePixels = 1.5f;
    bool ignoreWhenOverUI = true;

    // 0 left, 1 right, 2 middle; another number is never held.
    int rotateMouseButton = 0;

    bool smooth = true;
    float smoothPosTime = 0.08f;
    float smoothRotTime = 0.08f;

    bool avoidClipping = true;
    int collisionMask = -1;
    float collisionRadius = 0.25f;
    float collisionBuffer = 0.05f;
    float collisionReturnSpeed = 8;

    bool enforceMinCameraY = false;
    float minCameraY = 0;
    float minYBuffer = 0.02f;

    // Switches the target; with keepView the pose is worked out from where the camera stands.
    void SetTarget(engine::Ref<engine::Transform> newTarget, bool keepView);
    void SetPose(float newYaw, float newPitch, float newRoll, float newDistance);
    // Places the camera on its pose at once.
    void SnapNow();

    void OnEnable() override;
    void LateUpdate() override;

    // Run-time state.
    Gesture gesture() const { return _gesture; }
    float currentDistance() const { return _currentDistance; }
    float lastPinchDistance() const { return _lastPinchDistance; }
    int pinchFingerId0() const { return _pinchFingerId0; }
    int pinchFingerId1() const { return _pinchFingerId1; }
    const std::set<int>& uiBlockedFingers() const { return _uiBlockedFingers; }

    static void Fields(engine::TypeBuilder<GarageOrbitCamera>& t);

  private:
    void ResetTouchState();
    void HandleInput();
    void HandleMouse();
    void HandleTouches();
    // One step of the gesture in progress, over the fingers not blocked by the interface.
    void StartGesture(const std::vector<engine::Touch>& live);
    void RotateStep(const std::vector<engine::Touch>& live);
    void PinchStep(const std::vector<engine::Touch>& live);
    void StartRotate(const std::vector<engine::Touch>& live);
    void StartPinch(int fingerId0, int fingerId1, const std::vector<engine::Touch>& live);
    bool IsPointerOverUI() const;
    void Store(const std::vector<engine::Touch>& live, int fingerId);

    engine::Vector3 _posVel{0, 0, 0};
    bool _rotInit = false;
    float _currentDistance = 0;
    Gesture _gesture = Gesture::None;
    int _rotateFingerId = -1;
    int _pinchFingerId0 = -1;
    int _pinchFingerId1 = -1;
    float _lastPinchDistance = 0;
    std::map<int, engine::Vector2> _lastPosById;
    std::set<int> _uiBlockedFingers;
    int _prevTouchCount = 0;
    bool _suppressThisFrame = false;
};

}  // namespace game
