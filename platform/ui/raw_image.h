#pragma once

#include "platform/core/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_rect.h"

namespace engine {

// A texture (or render target) shown straight over the rectangle; none: a plain rectangle of its colour.
class RawImage : public Graphic {
  public:
    Ref<Object> texture;
    // The part of the texture shown, in 0..1 texture coordinates.
    UiRect uvRect{0, 0, 1, 1};

    static void Fields(TypeBuilder<RawImage>& t);
};

}  // namespace engine
