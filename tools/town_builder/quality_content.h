#pragma once

#include "tools/town_builder/scene_object.h"

namespace game {

// The resolution scaler, a root object of the town: it survives loads and lets the lowest
// quality level's factor step down further while frames are slow.
SceneObject BuildResolutionScaler();

}  // namespace game
