#pragma once

#include "platform/render/color.h"
#include "platform/scene/component.h"

namespace engine {

// Ambient light, sky and fog of a scene.
struct EnvironmentSettings {
    // Hemisphere ambient: faces turned up get the sky's, faces turned down the ground's.
    Color ambientSkyColor{0.42f, 0.45f, 0.50f, 1};
    Color ambientGroundColor{0.28f, 0.27f, 0.26f, 1};
    // A Skybox clear draws this gradient (zenith to horizon, the ground colour below).
    Color skyColor{0.36f, 0.56f, 0.85f, 1};
    Color horizonColor{0.76f, 0.84f, 0.92f, 1};
    Color groundColor{0.42f, 0.42f, 0.40f, 1};
    // Linear distance fog toward fogColor.
    bool fog = false;
    Color fogColor{0.76f, 0.84f, 0.92f, 1};
    float fogStartDistance = 60;
    float fogEndDistance = 350;

    static void Fields(TypeBuilder<EnvironmentSettings>& t);
};

// Puts its settings in force while enabled (the first enabled one wins).
class RenderEnvironment : public Component {
  public:
    EnvironmentSettings settings;

    void OnEnable() override;
    void OnDisable() override;
    static void Fields(TypeBuilder<RenderEnvironment>& t);
};

}  // namespace engine
