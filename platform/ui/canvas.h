#pragma once

#include <array>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/screen_camera.h"
#include "platform/ui/ui_rect.h"

namespace engine {

// ScreenSpaceOverlay: drawn over everything, world units are screen pixels. ScreenSpaceCamera:
// screen-sized, drawn by worldCamera (which the render layer places in front of it); without a
// camera it behaves as an overlay. WorldSpace: a rectangle in the world, seen through worldCamera.
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

template <>
struct EnumNames<RenderMode> {
    static constexpr std::array names = {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
};

// The root of a piece of user interface. A root canvas on the screen (overlay or camera) takes the
// screen's size divided by scaleFactor. Canvases are drawn, and take pointers, in ascending
// sortingOrder (camera canvases below overlays, listing order between equals); inside one,
// later siblings are on top. A nested canvas draws with its root unless overrideSorting gives it
// its own order; a disabled canvas hides everything under it.
class Canvas : public Component {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<ScreenCamera> worldCamera;
    int sortingOrder = 0;
    bool overrideSorting = false;
    float scaleFactor = 1;
    // Distance from worldCamera at which the render layer shows a camera canvas.
    float planeDistance = 100;
    // Screen pixels that a root canvas on the screen leaves free at the top and bottom (an
    // advert banner's strip, say): its rectangle is the rest of the screen.
    float screenInsetTop = 0;
    float screenInsetBottom = 0;

    // No canvas on any parent.
    bool IsRootCanvas() const;
    // The outermost canvas of this one's hierarchy (itself when root).
    Canvas* rootCanvas();
    // The camera pointer events on this canvas go through: none for an overlay (and for a camera
    // canvas without a camera).
    ScreenCamera* EventCamera() const;
    // Overlays, and camera canvases without a camera: placed on the screen by the layout.
    bool OnScreenOverlay() const;
    // scaleFactor when above 0, else 1.
    float EffectiveScaleFactor() const;
    // The part of a screen of `screen` pixels that the canvas covers as a root on the screen: all
    // of it but the insets (which leave at least nothing).
    UiRect ScreenArea(Vector2 screen) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<Canvas>& t);
};

}  // namespace engine
