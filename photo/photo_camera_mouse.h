#pragma once

#include "photo/orbit_photo_camera.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// The desktop's mouse on the orbit photo camera, which itself reads fingers only: dragging with
// `orbitButton` held orbits as a one-finger drag would, and the wheel zooms as a pinch of
// `wheelInches` a notch would. A press that began over the user interface, a held control
// (UIInputLocker) or any finger on the screen leaves the camera to those. Sits beside the
// camera, so it works only in photo mode.
class PhotoCameraMouse : public engine::Component {
  public:
    engine::Ref<OrbitPhotoCamera> photoCam;
    int orbitButton = 0;
    float wheelInches = 0.3f;

    void OnEnable() override;
    void LateUpdate() override;
    // Before the camera's own step, so its glide starts in the same frame.
    int ExecutionOrder() const override { return -10; }

    static void Fields(engine::TypeBuilder<PhotoCameraMouse>& t);

  private:
    bool _dragging = false;
};

}  // namespace game
