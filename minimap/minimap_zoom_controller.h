#pragma once

#include <vector>

#include "minimap/minimap_camera_follow.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen_camera.h"
#include "platform/ui/slider.h"

namespace game {

// Zooms every minimap camera together: zoom-in, zoom-out and reset buttons, a slider, the mouse
// wheel while the pointer is over its element, and a two-finger pinch on it. The range and the
// reset size come from the first minimap camera at creation.
class MinimapZoomController : public engine::Component,
                              public engine::IPointerEnterHandler,
                              public engine::IPointerExitHandler {
  public:
    std::vector<engine::Ref<MinimapCameraFollow>> minimaps;
    engine::Ref<engine::Slider> zoomSlider;
    engine::Ref<engine::Button> zoomInButton;
    engine::Ref<engine::Button> zoomOutButton;
    engine::Ref<engine::Button> resetButton;
    float buttonStep = 5;
    float scrollSensitivity = 8;
    float pinchSensitivity = 0.15f;
    bool scrollOnlyWhenHover = true;

    void ZoomIn();
    void ZoomOut();
    void ResetZoom();
    void OnSliderChanged(float value);
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;

    float minSize() const { return _minSize; }
    float maxSize() const { return _maxSize; }
    float defaultSize() const { return _defaultSize; }

    void Awake() override;
    void Update() override;

    static void Fields(engine::TypeBuilder<MinimapZoomController>& t);

  private:
    void HandleMouseScroll();
    void HandlePinch();
    bool IsTouchOnRect(engine::Vector2 point) const;
    static engine::ScreenCamera* GetUICameraFor(engine::RectTransform* rect);
    void ApplyZoomDelta(float delta);
    void ApplyZoomSet(float size);
    void SyncSliderFromCameras();
    // The camera of a live minimap, switched to orthographic; none otherwise.
    static engine::Camera* OrthographicCameraOf(MinimapCameraFollow* minimap);

    float _minSize = 10;
    float _maxSize = 200;
    float _defaultSize = 60;
    engine::Ref<engine::RectTransform> _rect;
    bool _pointerInside = false;
};

}  // namespace game
