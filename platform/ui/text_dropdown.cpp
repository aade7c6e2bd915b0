#include "platform/ui/text_dropdown.h"

namespace engine {

void TextDropdown::Fields(TypeBuilder<TextDropdown>& t) {
    t.Inherit<Dropdown>();
}

ENGINE_REGISTER_COMPONENT(TextDropdown);

}  // namespace engine
