#include "platform/ui/text.h"

#include "platform/data/type_registry.h"

namespace engine {

void Text::Fields(TypeBuilder<Text>& t) {
    t.Inherit<Graphic>();
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("bestFit", &Text::bestFit);
    t.Field("minFontSize", &Text::minFontSize);
    t.Field("alignment", &Text::alignment);
    t.Field("font", &Text::font);
}

ENGINE_REGISTER_COMPONENT(Text);

}  // namespace engine
