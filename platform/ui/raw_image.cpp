/*
 * Describes the texture and its shown part to the type registry, along with the inherited Graphic
 * fields.
 */
#include "platform/ui/raw_image.h"

#include "platform/data/type_registry.h"

namespace engine {

void RawImage::Fields(TypeBuilder<RawImage>& t) {
    t.Inherit<Graphic>();
    t.Field("texture", &RawImage::texture);
    t.Field("uvRect", &RawImage::uvRect);
}

ENGINE_REGISTER_COMPONENT(RawImage);

}  // namespace engine
