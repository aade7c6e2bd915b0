#pragma once

#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace engine {

// Raises onClick when a press (finger, or the left mouse button) is released over the button
// that took it, while the button is interactable.
class Button : public Selectable, public IPointerClickHandler {
  public:
    Event<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;

    static void Fields(TypeBuilder<Button>& t);
};

}  // namespace engine
