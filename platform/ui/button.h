#pragma once

#include "platform/core/event.h"
#include "platform/input/key_code.h"
#include "platform/ui/selectable.h"

namespace engine {

// Raises onClick when a press (finger, or the left mouse button) is released over the button
// that took it, while the button is interactable.
//
// shortcutKey presses the button as a pointer would, through the event system: pointer-down to
// its object when the key goes down, pointer-up and the click when it comes up, so handlers bound
// to the pointer events and the pressed tint follow the key too. It works while the button is
// active, enabled and interactable; a key that several buttons name presses the first of them.
class Button : public Selectable, public IPointerClickHandler {
  public:
    Event<> onClick;
    KeyCode shortcutKey = KeyCode::None;

    void OnPointerClick(PointerEventData& eventData) override;

    static void Fields(TypeBuilder<Button>& t);
};

}  // namespace engine
