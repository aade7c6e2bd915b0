#include "platform/ui/selectable.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/ui_system.h"

namespace engine {

void ColorBlock::Fields(TypeBuilder<ColorBlock>& t) {
    t.Field("normalColor", &ColorBlock::normalColor);
    t.Field("highlightedColor", &ColorBlock::highlightedColor);
    t.Field("pressedColor", &ColorBlock::pressedColor);
    t.Field("disabledColor", &ColorBlock::disabledColor);
    t.Field("colorMultiplier", &ColorBlock::colorMultiplier);
}

ENGINE_REGISTER_RECORD(ColorBlock, "ColorBlock");

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::Resolve(gameObject()).interactable;
}

SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (pointer_down_)
        return SelectionState::Pressed;
    if (pointer_inside_)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Vector4 Selectable::CurrentTint() const {
    Vector4 c = colors.normalColor;
    switch (CurrentSelectionState()) {
        case SelectionState::Normal:
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
    }
    return c * colors.colorMultiplier;
}

void Selectable::Awake() {
    // A graphic that was already assigned wins over the one on the same object.
    if (!targetGraphic)
        targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    if (UiSystem* ui = UiSystem::Current())
        ui->Add(this);
}

void Selectable::OnDisable() {
    // Without this reset, a control disabled in mid-press would still look pressed when enabled
    // again.
    pointer_down_ = false;
    pointer_inside_ = false;
    if (UiSystem* ui = UiSystem::Find())
        ui->Remove(this);
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    // Other buttons leave the state alone. Interactability is not checked here, since
    // currentSelectionState() tests it first.
    if (eventData.button == InputButton::Left)
        pointer_down_ = true;
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button == InputButton::Left)
        pointer_down_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointer_inside_ = true;
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointer_inside_ = false;
}

void Selectable::Fields(TypeBuilder<Selectable>& t) {
    t.Field("interactable", &Selectable::interactable);
    t.Field("targetGraphic", &Selectable::targetGraphic);
    t.Field("colors", &Selectable::colors);
}

}  // namespace engine
