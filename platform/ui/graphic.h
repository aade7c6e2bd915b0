#pragma once

#include "platform/core/math.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace engine {

class Canvas;
class RectTransform;

// Base of what a canvas draws (images, raw images, texts): a colour over the object's
// rectangle. A raycast target takes pointers over its rectangle, whether or not it draws
// anything. Colours are [r, g, b, a] in 0..1.
class Graphic : public Component {
  public:
    Vector4 color{1, 1, 1, 1};
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // The nearest canvas on this object or its parents.
    Canvas* canvas() const;

    // Adds the RectTransform the graphic needs when the object has none.
    void Awake() override;

    static void Fields(TypeBuilder<Graphic>& t);
};

}  // namespace engine
