#pragma once

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace game {

// The minimap's top-down orthographic camera: follows `target` from above after each frame,
// turns with its heading (playerUp) and zooms as its orthographic size within minZoom..maxZoom.
// Without a camera on its object it still follows; the zoom then lives in orthoSize alone.
class MinimapCameraFollow : public engine::Component {
  public:
    engine::Ref<engine::Transform> target;
    float height = 50;
    float followSmooth = 10;
    bool playerUp = true;
    float orthoSize = 60;
    float minZoom = 10;
    float maxZoom = 200;
    bool clampYToHeight = true;

    // A size that is not finite is refused (logged).
    void SetZoom(float size);
    void ZoomDelta(float delta);
    // For scene bindings (the driving interface's onTruckBound): target = the truck's root.
    void SetTarget(engine::GameObject* truck);

    engine::Camera* camera() const { return _cam.get(); }

    void Awake() override;
    void LateUpdate() override;

    static void Fields(engine::TypeBuilder<MinimapCameraFollow>& t);

  private:
    float ClampZoom(float size) const;

    engine::Ref<engine::Camera> _cam;
    engine::Vector3 _vel{0, 0, 0};
};

}  // namespace game
