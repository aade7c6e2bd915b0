/*
 * Describes the sprite and aspect fields to the type registry, along with those inherited from
 * Graphic.
 */
#include "platform/ui/image.h"

#include "platform/data/type_registry.h"

namespace engine {

void Image::Fields(TypeBuilder<Image>& t) {
    t.Inherit<Graphic>();
    t.Field("sprite", &Image::sprite);
    t.Field("preserveAspect", &Image::preserveAspect);
}

ENGINE_REGISTER_COMPONENT(Image);

}  // namespace engine
