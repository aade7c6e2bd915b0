#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Keeps a camera's view at least `minHorizontal` degrees wide on narrow windows (a phone held
// upright), so what it frames stays whole: there the vertical field of view widens, up to
// `maxVertical`; on windows wide enough the camera's own field of view stands. On the camera's
// object; the camera's field of view in the scene data is the one kept on wide windows.
class HorizontalFieldOfView : public engine::Component {
  public:
    float minHorizontal = 0;  // degrees; 0 or less leaves the camera alone
    float maxVertical = 100;

    // The vertical field of view a camera with `vertical` shows at `aspect` (width / height)
    // with these limits, in degrees.
    float VerticalFor(float vertical, float aspect) const;

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Fields(engine::TypeBuilder<HorizontalFieldOfView>& t);

  private:
    float own_ = -1;  // the camera's own field of view, taken when enabled
};

}  // namespace game
