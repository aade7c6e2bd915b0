#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Lowers the render resolution step by step while frames take too long and raises it again
// while they are fast, by the current quality level's fixed-DPI factor. Survives scene loads;
// a second one destroys its own object at creation, so the factor is stepped once per
// evaluation however often a scene holding one loads.
class AdaptiveResolutionFixedDPI : public engine::Component {
  public:
    int targetFPS = 60;
    float minFactor = 0.7f;
    float maxFactor = 1;
    float step = 0.05f;
    float evaluateInterval = 0.5f;
    float emaSmoothing = 0.1f;
    float _timer = 0;
    float _emaMs = 0;

    // The one that lives; none before the first or once it is destroyed.
    static AdaptiveResolutionFixedDPI* Instance();

    int ExecutionOrder() const override { return -100; }
    void Awake() override;
    void Update() override;

    static void Fields(engine::TypeBuilder<AdaptiveResolutionFixedDPI>& t);
};

}  // namespace game
