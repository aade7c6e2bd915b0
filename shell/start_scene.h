#pragma once

#include <string>

namespace game {

// The game's first scene, loaded behind the loading overlay: the overlay fades in over the empty
// screen, the scene loads and the overlay fades out over it. False (logged) when the build has
// no such scene or there is no overlay to load behind.
bool LoadStartScene(const std::string& scene);

}  // namespace game
