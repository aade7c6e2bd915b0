#include "garage/scene_switch.h"

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/scene_manager.h"

namespace game {

void SceneSwitch::Fields(engine::TypeBuilder<SceneSwitch>& t) {
    t.Method("LoadSceneByName", &SceneSwitch::LoadSceneByName);
}
ENGINE_REGISTER_COMPONENT(SceneSwitch);

void SceneSwitch::LoadSceneByName(std::string sceneName) {
    engine::Log::Info("[SceneSwitch] Loading scene '" + sceneName + "'");
    // The one scene change of the game's buttons; the loading overlay takes it over later.
    engine::SceneManager::LoadSceneAsync(sceneName);
}

}  // namespace game
