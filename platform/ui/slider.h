#pragma once

#include <array>

#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct EnumNames<SliderDirection> {
    static constexpr std::array names = {"LeftToRight", "RightToLeft", "BottomToTop",
                                         "TopToBottom"};
};

// A value in [minValue, maxValue] (whole numbers when wholeNumbers) shown by a fill and a handle
// and set by pressing or dragging over the handle's parent rectangle. Every setter clamps (and
// rounds); onValueChanged is raised only when the value changes, never by
// SetValueWithoutNotify. Changing the range re-clamps the value, with the event.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  public:
    // The fill rectangle; its anchors along the axis span 0..value.
    Ref<RectTransform> fillRect;
    // The handle rectangle; its anchors along the axis sit at the value. Its parent is the
    // rectangle that pointer positions are measured in.
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value as a fraction of the range; 0 when the range is empty.
    float NormalizedValue() const;
    void SetNormalizedValue(float n);
    float MinValue() const { return min_; }
    void SetMinValue(float v);
    float MaxValue() const { return max_; }
    void SetMaxValue(float v);
    bool WholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool whole);

    void OnEnable() override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

    static void Fields(TypeBuilder<Slider>& t);

  private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e, const ScreenCamera* camera);
    bool MayDrag(const PointerEventData& e) const;
    int axis() const;
    bool reversed() const;

    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    float value_ = 0;
    Vector2 offset_{0, 0};
};

}  // namespace engine
