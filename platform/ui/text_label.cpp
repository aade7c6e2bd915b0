/*
 * Registers TextLabel as a component whose fields are inherited from Text.
 */
#include "platform/ui/text_label.h"

#include "platform/data/type_registry.h"

namespace engine {

void TextLabel::Fields(TypeBuilder<TextLabel>& t) {
    t.Inherit<Text>();
}

ENGINE_REGISTER_COMPONENT(TextLabel);

}  // namespace engine
