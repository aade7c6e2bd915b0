#include "shell/start_scene.h"

#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "shell/loading_screen.h"

namespace game {

bool LoadStartScene(const std::string& scene) {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    if (!e)
        return false;
    // The engine refuses it at once, with its own error naming the build's scenes.
    if (e->project().SceneIndex(scene) < 0)
        return engine::SceneManager::LoadScene(scene);
    LoadingScreen::LoadSceneAsync(scene);
    const LoadingScreen* overlay = LoadingScreen::Instance();
    return overlay && overlay->loading();
}

}  // namespace game
