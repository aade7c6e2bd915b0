#include "platform/ui/button.h"

#include "platform/data/type_registry.h"

namespace engine {

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable())
        return;
    onClick.Invoke();
}

void Button::Fields(TypeBuilder<Button>& t) {
    t.Inherit<Selectable>();
    t.Field("onClick", &Button::onClick);
    t.Field("shortcutKey", &Button::shortcutKey);
}

ENGINE_REGISTER_COMPONENT(Button);

}  // namespace engine
