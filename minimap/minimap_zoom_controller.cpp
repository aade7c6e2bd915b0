#include "minimap/minimap_zoom_controller.h"

#include <cmath>

#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform_utility.h"

namespace game {

namespace {
// (value - lo) / (hi - lo) within 0..1; 0 for an empty range.
float Fraction(float value, float lo, float hi) {
    // An empty range would divide by zero, hence the test first. Example: 60 in 10..200 gives 50 /
    // 190, about 0.263.
    return lo == hi ? 0.0f : engine::math::Clamp01((value - lo) / (hi - lo));
}
}  // namespace

void MinimapZoomController::Fields(engine::TypeBuilder<MinimapZoomController>& t) {
    t.Field("minimaps", &MinimapZoomController::minimaps);
    t.Field("zoomSlider", &MinimapZoomController::zoomSlider);
    t.Field("zoomInButton", &MinimapZoomController::zoomInButton);
    t.Field("zoomOutButton", &MinimapZoomController::zoomOutButton);
    t.Field("resetButton", &MinimapZoomController::resetButton);
    t.Field("buttonStep", &MinimapZoomController::buttonStep);
    t.Field("scrollSensitivity", &MinimapZoomController::scrollSensitivity);
    t.Field("pinchSensitivity", &MinimapZoomController::pinchSensitivity);
    t.Field("scrollOnlyWhenHover", &MinimapZoomController::scrollOnlyWhenHover);
    t.Method("ZoomIn", &MinimapZoomController::ZoomIn);
    t.Method("ZoomOut", &MinimapZoomController::ZoomOut);
    t.Method("ResetZoom", &MinimapZoomController::ResetZoom);
    t.Method("OnSliderChanged", &MinimapZoomController::OnSliderChanged);
}
ENGINE_REGISTER_COMPONENT(MinimapZoomController);

void MinimapZoomController::Awake() {
    _rect = GetComponent<engine::RectTransform>();
    // A list set beforehand is kept; the world is searched when it is empty. The front entry
    // matters in either case, since it supplies the range, the reset size and the slider's
    // position.
    if (minimaps.empty())
        for (MinimapCameraFollow* m : gameObject()->world().FindAll<MinimapCameraFollow>(true))
            minimaps.emplace_back(m);
    // A front entry whose object is gone gives null too, and then the fixed range below applies
    // even though the list is not empty.
    MinimapCameraFollow* first = minimaps.empty() ? nullptr : minimaps.front().get();
    if (first) {
        _minSize = first->minZoom;
        _maxSize = first->maxZoom;
        // The reset size is the camera's size at this moment and is not read again later. A camera
        // that is not orthographic yet has no useful size, so the middle of the range stands in:
        // 105 for 10..200.
        engine::Camera* cam = first->GetComponent<engine::Camera>();
        _defaultSize = cam && cam->orthographic ? cam->orthographicSize
                                                : _minSize + (_maxSize - _minSize) * 0.5f;
    } else {
        _minSize = 10;
        _maxSize = 200;
        _defaultSize = 60;
    }
    if (engine::Button* b = zoomInButton.get()) {
        // Drops listeners that code added earlier, so a click runs this handler alone; listeners
        // added after Awake stay.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(this, &MinimapZoomController::ZoomIn);
    }
    if (engine::Button* b = zoomOutButton.get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(this, &MinimapZoomController::ZoomOut);
    }
    if (engine::Button* b = resetButton.get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(this, &MinimapZoomController::ResetZoom);
    }
    if (engine::Slider* s = zoomSlider.get()) {
        s->onValueChanged.RemoveAllListeners();
        s->onValueChanged.AddListener(this, &MinimapZoomController::OnSliderChanged);
        // Needs the range and reset size set above, because the slider's position is worked out
        // from them.
        SyncSliderFromCameras();
    }
}

void MinimapZoomController::Update() {
    HandleMouseScroll();
    HandlePinch();
}

void MinimapZoomController::HandleMouseScroll() {
    if (scrollOnlyWhenHover && !_pointerInside)
        return;
    const float y = engine::Input::MouseScrollDelta().y;
    if (std::fabs(y) > 0.0001f) {
        ApplyZoomDelta(-y * scrollSensitivity);
        SyncSliderFromCameras();
    }
}

void MinimapZoomController::HandlePinch() {
    if (engine::Input::TouchCount() < 2)
        return;
    const engine::Touch a = engine::Input::GetTouch(0);
    const engine::Touch b = engine::Input::GetTouch(1);
    if (!IsTouchOnRect(a.position) || !IsTouchOnRect(b.position))
        return;
    const float current = glm::distance(a.position, b.position);
    const float previous =
        glm::distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    ApplyZoomDelta(-(current - previous) * pinchSensitivity);
    SyncSliderFromCameras();
}

// Without a rectangle there is nothing to test against, so every point counts as inside and a
// pinch works anywhere.
bool MinimapZoomController::IsTouchOnRect(engine::Vector2 point) const {
    engine::RectTransform* rect = _rect.get();
    if (!rect)
        return true;
    return engine::RectTransformUtility::RectangleContainsScreenPoint(rect, point,
                                                                      GetUICameraFor(rect));
}

engine::ScreenCamera* MinimapZoomController::GetUICameraFor(engine::RectTransform* rect) {
    engine::Canvas* canvas = rect->GetComponentInParent<engine::Canvas>(true);
    if (!canvas)
        return nullptr;
    // A nested canvas is drawn as its root canvas is.
    canvas = canvas->rootCanvas();
    return canvas->renderMode == engine::RenderMode::ScreenSpaceOverlay ? nullptr
                                                                        : canvas->EventCamera();
}

// More than a lookup: it switches the camera's projection, because the size set afterwards has an
// effect only on an orthographic camera.
engine::Camera* MinimapZoomController::OrthographicCameraOf(MinimapCameraFollow* minimap) {
    engine::Camera* cam = minimap ? minimap->GetComponent<engine::Camera>() : nullptr;
    if (cam)
        cam->orthographic = true;
    return cam;
}

// Each camera steps from its own size, so cameras at different sizes stay different until a limit
// stops them. Entries without a live minimap or a camera are skipped.
void MinimapZoomController::ApplyZoomDelta(float delta) {
    for (const engine::Ref<MinimapCameraFollow>& m : minimaps)
        if (engine::Camera* cam = OrthographicCameraOf(m.get()))
            m->SetZoom(engine::math::Clamp(cam->orthographicSize + delta, _minSize, _maxSize));
}

void MinimapZoomController::ApplyZoomSet(float size) {
    for (const engine::Ref<MinimapCameraFollow>& m : minimaps)
        if (OrthographicCameraOf(m.get()))
            m->SetZoom(engine::math::Clamp(size, _minSize, _maxSize));
}

void MinimapZoomController::ZoomIn() {
    ApplyZoomDelta(-buttonStep);
    SyncSliderFromCameras();
}

void MinimapZoomController::ZoomOut() {
    ApplyZoomDelta(buttonStep);
    SyncSliderFromCameras();
}

void MinimapZoomController::ResetZoom() {
    ApplyZoomSet(_defaultSize);
    SyncSliderFromCameras();
}

void MinimapZoomController::OnSliderChanged(float value) {
    engine::Slider* s = zoomSlider.get();
    if (!s || minimaps.empty())
        return;
    const float t = Fraction(value, s->MinValue(), s->MaxValue());
    ApplyZoomSet(_minSize + t * (_maxSize - _minSize));
}

void MinimapZoomController::SyncSliderFromCameras() {
    engine::Slider* s = zoomSlider.get();
    if (!s || minimaps.empty())
        return;
    MinimapCameraFollow* first = minimaps.front().get();
    engine::Camera* cam = first ? first->GetComponent<engine::Camera>() : nullptr;
    const float size = cam && cam->orthographic ? cam->orthographicSize : _defaultSize;
    const float t = Fraction(size, _minSize, _maxSize);
    s->SetValueWithoutNotify(s->MinValue() + t * (s->MaxValue() - s->MinValue()));
}

void MinimapZoomController::OnPointerEnter(engine::PointerEventData&) {
    _pointerInside = true;
}

void MinimapZoomController::OnPointerExit(engine::PointerEventData&) {
    _pointerInside = false;
}

}  // namespace game
