/*
 * Finds a graphic's rectangle and canvas afresh on each call, and describes the fields that
 * derived graphics inherit.
 */
#include "platform/ui/graphic.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>(true);
}

void Graphic::Awake() {
    // An existing RectTransform is kept, so its anchors and size are not replaced by defaults.
    if (!GetComponent<RectTransform>())
        gameObject()->AddComponent<RectTransform>();
}

void Graphic::Fields(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace engine
