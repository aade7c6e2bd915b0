#pragma once

#include <array>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_handlers.h"

namespace engine {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

// The tint a control's target graphic shows in each state (drawn as colour x tint).
struct ColorBlock {
    Vector4 normalColor{1, 1, 1, 1};
    Vector4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Vector4 pressedColor{0.784f, 0.784f, 0.784f, 1};
    Vector4 disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1;

    static void Fields(TypeBuilder<ColorBlock>& t);
};

// Base of the controls (button, slider, dropdowns): the interactable switch, the pointer state
// that picks the tint, and the target graphic that shows it. A control that is not interactable
// (itself or through a canvas group) still takes pointers, so nothing beneath reacts, but ignores
// them.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  public:
    bool interactable = true;
    // None at creation: the graphic on the same object.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    // interactable, and every canvas group above allows it.
    bool IsInteractable() const;
    SelectionState CurrentSelectionState() const;
    Vector4 CurrentTint() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    static void Fields(TypeBuilder<Selectable>& t);

  protected:
    bool pointer_down_ = false;
    bool pointer_inside_ = false;
};

}  // namespace engine
