/*
 * Registers TextDropdown as a component whose data fields are those of Dropdown.
 */
#include "platform/ui/text_dropdown.h"

#include "platform/data/type_registry.h"

namespace engine {

void TextDropdown::Fields(TypeBuilder<TextDropdown>& t) {
    t.Inherit<Dropdown>();
}

ENGINE_REGISTER_COMPONENT(TextDropdown);

}  // namespace engine
