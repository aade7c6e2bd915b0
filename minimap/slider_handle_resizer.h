#pragma once

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/slider.h"

namespace game {

// Gives a slider's handle its size (user-interface units) before the first frame, whatever the
// handle's anchors.
class SliderHandleResizer : public engine::Component {
  public:
    engine::Ref<engine::Slider> slider;
    engine::Vector2 newSize{50, 50};

    void Start() override;

    static void Fields(engine::TypeBuilder<SliderHandleResizer>& t);
};

}  // namespace game
