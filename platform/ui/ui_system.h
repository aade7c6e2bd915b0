#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/ui/event_data.h"

namespace engine {

class Canvas;
class Engine;
class EventSystem;
class GameObject;
class Graphic;
class InputSystem;
class RectTransform;
class ScreenCamera;
class Selectable;
class Sprite;

// One graphic as the canvases draw it this frame.
struct UiDrawItem {
    Graphic* graphic = nullptr;
    // The root canvas it belongs to.
    Canvas* canvas = nullptr;
    // The camera the canvas is seen through; none for an overlay.
    ScreenCamera* camera = nullptr;
    bool overlay = true;
    int sortingOrder = 0;
    // Position in the drawing order, from 0 at the back.
    int depth = 0;
    // World corners: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (screen pixels on an
    // overlay canvas).
    std::array<Vector3, 4> corners{};
    // The graphic's colour, times its control's tint, its alpha times its canvas groups'.
    Vector4 color{1, 1, 1, 1};
    // Takes pointers: a raycast target that no canvas group lets through.
    bool raycastTarget = false;
};

// The engine's user-interface service: lays out the rectangles once per frame (right after the
// input sample and again before rendering), runs the event system's dispatch after the layout,
// and gives the render layer the frame's graphics in drawing order.
class UiSystem {
  public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The current engine's (made on first use); none without an engine.
    static UiSystem* Current();
    // The same without making it.
    static UiSystem* Find();

    // Screen size in pixels, as the input source reports it.
    Vector2 ScreenSize() const;
    // Brings every active rectangle's Transform up to date.
    void UpdateLayout();
    // Graphics of enabled canvases on active objects, back to front: camera canvases before
    // overlays, then by sorting order, then in hierarchy order (later siblings on top). Lays out
    // first; the drawing in the render phase passes reuse_frame_layout to keep the phase's
    // layout when no Transform moved since. The list lives until the next call.
    const std::vector<UiDrawItem>& BuildDrawList(bool reuse_frame_layout = false);
    // The topmost raycast target under a screen point (invalid for none), and all of them.
    RaycastResult Raycast(Vector2 screenPosition);
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);

    EventSystem* CurrentEventSystem() const;
    // The enabled controls on active objects, in the order they were enabled.
    const std::vector<Ref<Selectable>>& selectables() const { return selectables_; }

    // Bookkeeping of the components.
    void Add(RectTransform* r);
    void Remove(RectTransform* r);
    void Add(Canvas* c);
    void Remove(Canvas* c);
    void Add(Selectable* s);
    void Remove(Selectable* s);
    void Add(EventSystem* e);
    void Remove(EventSystem* e);
    Sprite* AdoptSprite(std::unique_ptr<Sprite> sprite);

  private:
    void AfterInputSample();
    void RenderPhaseLayout();
    void ObjectDeactivating(GameObject& object);

    Engine& engine_;
    InputSystem& input_;
    std::shared_ptr<UiSystem*> self_;
    std::vector<Ref<RectTransform>> rects_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<Selectable>> selectables_;
    std::vector<Ref<EventSystem>> event_systems_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
    // The render phase's layout pass: its frame and the Transform change count after it.
    int64_t laid_out_frame_ = -1;
    uint64_t laid_out_changes_ = 0;
    Vector2 laid_out_screen_{0, 0};
    // Kept from call to call so that a frame's lists reuse their storage.
    std::vector<Canvas*> roots_;
    std::vector<UiDrawItem> items_;
    std::unordered_map<const Graphic*, Vector4> tints_;
};

}  // namespace engine
