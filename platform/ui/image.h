#pragma once

#include "platform/core/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace engine {

// A sprite stretched over the rectangle, tinted by the colour. Without a sprite it is a plain rectangle of its colour
// (it still takes pointers when it is a raycast target).
class Image : public Graphic {
  public:
    Ref<Sprite> sprite;
    bool preserveAspect = false;

    static void Fields(TypeBuilder<Image>& t);
};

}  // namespace engine
