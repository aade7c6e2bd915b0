#include "minimap/slider_handle_resizer.h"

#include "platform/data/type_registry.h"
#include "platform/ui/rect_transform.h"

namespace game {

void SliderHandleResizer::Fields(engine::TypeBuilder<SliderHandleResizer>& t) {
    t.Field("slider", &SliderHandleResizer::slider);
    t.Field("newSize", &SliderHandleResizer::newSize);
}
ENGINE_REGISTER_COMPONENT(SliderHandleResizer);

void SliderHandleResizer::Start() {
    engine::RectTransform* handle = slider ? slider->handleRect.get() : nullptr;
    if (!handle)
        return;
    // sizeDelta is the size less the anchors' share of the parent along each axis.
    const engine::RectTransform* parent = handle->ParentRect();
    const engine::Vector2 parent_size =
        parent ? engine::Vector2(parent->rect().width, parent->rect().height)
               : engine::Vector2(0, 0);
    handle->sizeDelta = newSize - parent_size * (handle->anchorMax - handle->anchorMin);
}

}  // namespace game
