#include "shell/adaptive_resolution_fixed_dpi.h"

#include <algorithm>

#include "platform/data/type_registry.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace game {

using engine::Time;

namespace {

engine::Ref<AdaptiveResolutionFixedDPI> instance;

}  // namespace

void AdaptiveResolutionFixedDPI::Fields(engine::TypeBuilder<AdaptiveResolutionFixedDPI>& t) {
    t.Field("targetFPS", &AdaptiveResolutionFixedDPI::targetFPS);
    t.Field("minFactor", &AdaptiveResolutionFixedDPI::minFactor);
    t.Field("maxFactor", &AdaptiveResolutionFixedDPI::maxFactor);
    t.Field("step", &AdaptiveResolutionFixedDPI::step);
    t.Field("evaluateInterval", &AdaptiveResolutionFixedDPI::evaluateInterval);
    t.Field("emaSmoothing", &AdaptiveResolutionFixedDPI::emaSmoothing);
}

ENGINE_REGISTER_COMPONENT(AdaptiveResolutionFixedDPI);

AdaptiveResolutionFixedDPI* AdaptiveResolutionFixedDPI::Instance() {
    return instance.get();
}

void AdaptiveResolutionFixedDPI::Awake() {
    if (instance && instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    if (Time::TargetFrameRate() <= 0)
        Time::SetTargetFrameRate(targetFPS);
}

void AdaptiveResolutionFixedDPI::Update() {
    const float dt = Time::UnscaledDeltaTime();
    const float frameMs = dt * 1000.0f;
    const float w = std::clamp(emaSmoothing, 0.0f, 1.0f);
    _emaMs = frameMs + (_emaMs - frameMs) * w;
    _timer += dt;
    if (_timer < evaluateInterval)
        return;
    _timer = 0;
    const float budget = 1000.0f / static_cast<float>(std::max(targetFPS, 15));
    engine::QualitySettings* quality = engine::QualitySettings::Current();
    if (!quality)
        return;
    float factor = quality->factor();
    if (_emaMs > 1.1f * budget)
        factor = std::max(minFactor, factor - step);
    else if (_emaMs < 0.8f * budget)
        factor = std::min(maxFactor, factor + step);
    quality->SetFactor(factor);
}

}  // namespace game
