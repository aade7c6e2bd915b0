#pragma once

#include <string>

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Scene buttons: change scene behind the loading overlay, or quit the game.
class SceneLoader : public engine::Component {
  public:
    void LoadSceneByName(const std::string& sceneName);
    void LoadSceneByIndex(int buildIndex);
    // Asks the application to quit (it ends after the frame), then logs "Game Closed".
    void QuitGame();

    static void Fields(engine::TypeBuilder<SceneLoader>& t);
};

}  // namespace game
