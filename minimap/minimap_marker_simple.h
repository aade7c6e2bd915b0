#pragma once

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

// A map icon in the world: after each frame it sits at its parent's position + worldOffset,
// lies flat facing the minimap camera and grows with the camera's orthographic size, so that it
// keeps its size on the map. Its object goes on the "MinimapIcon" layer at creation.
class MinimapMarkerSimple : public engine::Component {
  public:
    engine::Ref<engine::Camera> minimapCamera;
    engine::Vector3 worldOffset{0, 3, 0};
    bool faceTopDown = true;
    float topDownAngleX = 90;
    bool matchMinimapYaw = false;
    bool scaleWithZoom = true;
    float baseOrthoSize = 60;
    float baseScale = 1;

    void Awake() override;
    void LateUpdate() override;

    static void Fields(engine::TypeBuilder<MinimapMarkerSimple>& t);

  private:
    engine::Ref<engine::Transform> _t;
};

}  // namespace game
