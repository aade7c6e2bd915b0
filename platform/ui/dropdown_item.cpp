/*
 * Passes a left click on to the owning dropdown, if there still is one.
 */
#include "platform/ui/dropdown_item.h"

#include "platform/ui/dropdown.h"

namespace engine {

void DropdownItem::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left)
        return;
    if (Dropdown* d = owner.get())
        d->OnItemClicked(index);
}

}  // namespace engine
