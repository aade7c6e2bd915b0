#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace engine {

// Scales the screen canvas on its object with the window, so a layout made for one screen size
// (say 1920 x 1080 units) keeps its proportions on any window: one canvas unit is
// height / referenceHeight pixels, of the canvas's height on the screen (the screen's, less the
// canvas's insets), but never so large that the canvas is narrower than minWidth units, where
// the controls on the two sides would meet. Applied when enabled and after
// every frame's updates, before the layout that rendering and the next pointer events use.
class HudScaler : public Component {
  public:
    float referenceHeight = 1080;
    // 0 or less: no limit.
    float minWidth = 1280;

    // The scale for a screen of width x height pixels; 0 when there is none to take (no screen,
    // a reference height that is not above 0).
    static float ScaleFor(float width, float height, float referenceHeight, float minWidth);

    void OnEnable() override;
    void LateUpdate() override;
    // Sets the canvas's scale for the screen now (as every frame does).
    void Apply();

    static void Fields(TypeBuilder<HudScaler>& t);

  private:
    bool warned_ = false;
};

}  // namespace engine
