#pragma once

#include "platform/core/ref.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_handlers.h"

namespace engine {

class Dropdown;

// An item of an open dropdown list (or, with index -1, the blocker behind it): a click reports
// to the dropdown.
class DropdownItem : public Component, public IPointerClickHandler {
  public:
    Ref<Dropdown> owner;
    int index = -1;

    void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace engine
