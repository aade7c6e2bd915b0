#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/data/registration.h"
#include "platform/input/key_code.h"
#include "platform/scene/component.h"
#include "platform/ui/event_data.h"

namespace engine {

class InputSystem;
class UiSystem;

// Turns touches and the mouse into pointer events, once per frame right after the input sample
// (so this frame's touches are already over their elements when Update runs). One per scene;
// the first enabled one works, any other waits.
//
// Per pointer (a finger id, or -1 / -2 / -3 for the left, right and middle mouse buttons) the
// topmost raycast target under it is found (canvas order, then later siblings on top; canvas
// groups that don't block raycasts and inactive or disabled things are passed through), and:
// - press: pointer-down to the nearest object from the hit upwards with a down handler (or,
//   lacking one, a click handler): the press target. The nearest drag handler is the drag
//   target.
// - move: begin-drag to the drag target once the pointer is pixelDragThreshold pixels from where
//   it was pressed (a handler may waive the threshold), then drag on every frame it moves.
// - release: end-drag (when dragging), pointer-up to the press target wherever the pointer is,
//   then click when released over the press target. A cancelled touch or a focus loss releases
//   without the click.
// - enter / exit to every object on the way from the hit up, as the pointer comes and goes (the
//   mouse always; a finger while it is down).
// A pressed, dragged or entered object that is deactivated or destroyed gets end-drag, pointer-up
// and exit first, so nothing stays held. Handlers are called on enabled components of active
// objects only.
//
// A button's shortcut key is a pointer of its own (ShortcutPointerId) that presses the button at
// its centre when the key goes down and releases it, with the click, when the key comes up (a
// tap between two frames, held for one frame by the input, presses and then clicks). It enters
// nothing.
class EventSystem : public Component {
  public:
    int pixelDragThreshold = 10;

    // The working event system of the current engine; none when the scene has none.
    static EventSystem* current();
    // The pointer id of a shortcut key: below the mouse ids, one per key.
    static int ShortcutPointerId(KeyCode key);

    // Whether the pointer (a finger id, or -1 / -2 / -3 for the mouse) is over a raycast target
    // in this frame.
    bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouseLeftId) const;
    // Raycast targets under a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) const;
    // End-drag, pointer-up (no click) and exit for every pointer.
    void ReleaseAllPointers();

    // The frame's dispatch (run by the UiSystem).
    void Process(InputSystem& input, UiSystem& ui);
    // A hierarchy leaves the active world (run by the UiSystem).
    void ObjectDeactivating(GameObject& object);

    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationFocus(bool focused) override;

    static void Fields(TypeBuilder<EventSystem>& t);

  private:
    struct Pointer {
        PointerEventData data;
        bool pressed = false;
        // Begin-drag sent, end-drag due.
        bool dragging = false;
        bool placed = false;
    };

    Pointer& PointerFor(int id);
    void Place(Pointer& p, Vector2 position);
    void PressShortcuts(InputSystem& input, UiSystem& ui);
    void Press(Pointer& p, bool touch);
    void Drag(Pointer& p);
    void Release(Pointer& p, bool cancel);
    void Hover(Pointer& p, GameObject* target);

    std::map<int, Pointer> pointers_;
    std::set<int> over_;
    bool mouse_over_ = false;
    // Nesting of dispatch, release and deactivation calls; pointers are dropped at depth 0 only.
    int busy_ = 0;
};

}  // namespace engine
