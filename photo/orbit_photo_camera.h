#pragma once

#include <set>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

// The camera rig of photo mode: circles `target` at `distance`, looking at a pivot raised by
// `heightOffset` and shifted along the world x axis by `xOffset`. One-finger drags orbit, two
// fingers pinch the distance and the photo sliders set the goals; everything glides toward its
// goal in unscaled time, so it works while the game is frozen. Fingers that began over the user
// interface, and every finger while a control is held (UIInputLocker), leave it alone.
class OrbitPhotoCamera : public engine::Component {
  public:
    engine::Ref<engine::Transform> target;

    float yaw = 0;
    float pitch = 20;
    float minPitch = -10;
    float maxPitch = 80;
    float orbitSensitivity = 120;

    float distance = 8;
    float minDistance = 2;
    float maxDistance = 30;
    float zoomSensitivity = 8;
    float zoomLerpSpeed = 12;

    float heightOffset = 0;
    float minHeight = -2;
    float maxHeight = 5;
    float heightLerpSpeed = 16;

    float xOffset = 0;
    float minX = -5;
    float maxX = 5;
    float xLerpSpeed = 16;

    engine::Ref<engine::Camera> cam;
    float minFov = 20;
    float maxFov = 80;

    float orbitLerpSpeed = 16;

    // Slider operations: the first three set goals, SetFOV acts at once.
    void SetZoom01(float t);
    void SetHeight01(float t);
    void SetX01(float t);
    void SetFOV(float fov);
    float GetZoom01() const;
    float GetHeight01() const;
    float GetX01() const;

    // The goal steps of a one-finger drag of `pixels` this frame and of a pinch that spread the
    // fingers by `inches`; the desktop's mouse reaches the rig through them too.
    void Orbit(engine::Vector2 pixels);
    void Pinch(float inches);

    void OnEnable() override;
    void LateUpdate() override;

    // Run-time state, for tests.
    float targetDistance() const { return _targetDistance; }
    float targetYaw() const { return _targetYaw; }
    float targetPitch() const { return _targetPitch; }
    float targetHeight() const { return _targetHeight; }
    float targetX() const { return _targetX; }
    bool dragging() const { return _dragging; }
    const std::set<int>& uiTouchIds() const { return _uiTouchIds; }

    static void Fields(engine::TypeBuilder<OrbitPhotoCamera>& t);

  private:
    static bool IsPointerOverUI(int touchId);
    bool IsBlockedByUiStart() const { return !_uiTouchIds.empty(); }
    void UpdateUiGuards();
    void HandleOrbitInput();
    void HandleZoomInput();

    float _targetDistance = 0;
    float _targetYaw = 0;
    float _targetPitch = 0;
    float _targetHeight = 0;
    float _targetX = 0;
    engine::Vector2 _lastPointerPos{0, 0};
    bool _dragging = false;
    std::set<int> _uiTouchIds;
};

}  // namespace game
