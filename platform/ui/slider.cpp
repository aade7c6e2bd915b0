#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/ui/rect_transform_utility.h"

namespace engine {

float Slider::Clamp(float v) const {
    // The bounds are sorted because std::clamp is undefined when the lower one exceeds the upper,
    // and minValue may be set above maxValue.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    return whole_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) {
        Log::Warning(Label() + ": a value that is not a number is ignored");
        return;
    }
    const float clamped = Clamp(v);
    // The comparison comes after clamping: in a range of 0 to 1, setting 5 while the value is 1
    // changes nothing and raises no event.
    if (clamped == value_)
        return;
    // Value and anchors are updated before the event, so a listener sees the new state.
    value_ = clamped;
    UpdateVisuals();
    if (notify)
        onValueChanged.Invoke(value_);
}

float Slider::NormalizedValue() const {
    if (math::Approximately(min_, max_))
        return 0;
    return math::Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float n) {
    SetValue(min_ + (max_ - min_) * math::Clamp01(n));
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == min_)
        return;
    min_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == max_)
        return;
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    if (whole == whole_)
        return;
    whole_ = whole;
    Set(value_, true);
    UpdateVisuals();
}

// The result indexes a Vector2: 0 for x, 1 for y.
int Slider::axis() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft
               ? 0
               : 1;
}

bool Slider::reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const int a = axis();
    if (RectTransform* fill = fillRect.get()) {
        Vector2 lo(0, 0), hi(1, 1);
        if (reversed())
            lo[a] = 1 - n;
        else
            hi[a] = n;
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 lo(0, 0), hi(1, 1);
        lo[a] = hi[a] = reversed() ? 1 - n : n;
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    if (!std::isfinite(min_))
        min_ = 0;
    if (!std::isfinite(max_))
        max_ = 1;
    // Deserialized numbers may be non-finite, so they are replaced before clamping. The result is
    // stored directly, without raising the event.
    const float loaded = std::isfinite(value_) ? value_ : min_;
    value_ = Clamp(loaded);
    UpdateVisuals();
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return IsActiveAndEnabled() && IsInteractable() && e.button == InputButton::Left;
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    offset_ = Vector2(0, 0);
    Vector2 local;
    RectTransform* handle = handleRect.get();
    if (handle &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, eventData.position,
                                                           eventData.EnterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(
            handle, eventData.position, eventData.PressEventCamera(), &local)) {
        offset_ = local;
    } else {
        UpdateDrag(eventData, eventData.PressEventCamera());
    }
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (MayDrag(eventData))
        UpdateDrag(eventData, eventData.PressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) {
    // Lets a drag begin with the first movement instead of after a threshold distance.
    eventData.useDragThreshold = false;
}

void Slider::UpdateDrag(const PointerEventData& e, const ScreenCamera* camera) {
    RectTransform* area = nullptr;
    if (RectTransform* handle = handleRect.get())
        area = handle->ParentRect();
    if (!area)
        if (RectTransform* fill = fillRect.get())
            area = fill->ParentRect();
    if (!area)
        return;
    const UiRect r = area->rect();
    const int a = axis();
    if (r.size()[a] <= 0)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, camera, &local))
        return;
    const float along = math::Clamp01(((local - r.position()) - offset_)[a] / r.size()[a]);
    SetNormalizedValue(reversed() ? 1 - along : along);
}

void Slider::Fields(TypeBuilder<Slider>& t) {
    t.Inherit<Selectable>();
    t.Field("fillRect", &Slider::fillRect);
    t.Field("handleRect", &Slider::handleRect);
    t.Field("direction", &Slider::direction);
    // Range and value bind straight to the private members, so loading triggers no clamping or
    // event.
    t.Field("minValue", &Slider::min_);
    t.Field("maxValue", &Slider::max_);
    t.Field("wholeNumbers", &Slider::whole_);
    t.Field("value", &Slider::value_);
    t.Field("onValueChanged", &Slider::onValueChanged);
}

ENGINE_REGISTER_COMPONENT(Slider);

}  // namespace engine
