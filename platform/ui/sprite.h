#pragma once

#include <memory>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/ui/ui_rect.h"

namespace engine {

// A region of a texture that images show. The texture is an opaque handle here; the render layer
// gives it its type and draws it. Data asset: {"type": "Sprite", "fields": {"rect": [0, 0, 64,
// 64], "pivot": [0.5, 0.5], "texture": {"asset": ...}}}.
class Sprite : public Object {
  public:
    // Pixels of the texture, from its lower-left corner.
    UiRect rect;
    // Inside the rect, 0..1.
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Ref<Object> texture;

    // A sprite made at run time, owned by the current engine until Destroy (none without one).
    static Sprite* Create(Ref<Object> texture, UiRect rect, Vector2 pivot = {0.5f, 0.5f});
    // Every Ref to it reads as none at once; a sprite of Create is freed at the next frame.
    void Destroy();

    static void Fields(TypeBuilder<Sprite>& t);
};

}  // namespace engine
