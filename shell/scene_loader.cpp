#include "shell/scene_loader.h"

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/engine.h"
#include "shell/loading_screen.h"

namespace game {

void SceneLoader::Fields(engine::TypeBuilder<SceneLoader>& t) {
    t.Method("LoadSceneByName", &SceneLoader::LoadSceneByName);
    t.Method("LoadSceneByIndex", &SceneLoader::LoadSceneByIndex);
    t.Method("QuitGame", &SceneLoader::QuitGame);
}

ENGINE_REGISTER_COMPONENT(SceneLoader);

void SceneLoader::LoadSceneByName(const std::string& sceneName) {
    LoadingScreen::LoadSceneAsync(sceneName);
}

void SceneLoader::LoadSceneByIndex(int buildIndex) {
    LoadingScreen::LoadSceneAsync(buildIndex);
}

void SceneLoader::QuitGame() {
    // Without a current engine no quit is requested, but the message below is logged either way.
    if (engine::Engine* e = engine::Engine::CurrentOrNull())
        e->RequestQuit();
    engine::Log::Info("Game Closed");
}

}  // namespace game
