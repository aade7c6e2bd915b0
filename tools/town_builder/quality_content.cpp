#include "tools/town_builder/quality_content.h"

namespace game {

SceneObject BuildResolutionScaler() {
    // Below the lowest level's own factor (0.6), so a slow frame never raises it.
    return SceneObject("Resolution Scaler")
        .With(Component("AdaptiveResolutionFixedDPI", {{"minFactor", 0.5}}));
}

}  // namespace game
