#include "ads/scene_change_with_ad.h"

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/world.h"
#include "shell/loading_screen.h"

namespace game {

void SceneChangeWithAd::Fields(engine::TypeBuilder<SceneChangeWithAd>& t) {
    t.Field("nextSceneName", &SceneChangeWithAd::nextSceneName);
    t.Method("OnClick_ChangeScene", &SceneChangeWithAd::OnClick_ChangeScene);
}

ENGINE_REGISTER_COMPONENT(SceneChangeWithAd);

void SceneChangeWithAd::Awake() {
    ads = engine::FindFirstObjectOfType<InterstitialAdManager>();
    if (!ads)
        engine::Log::Warning(
            "[Ads] InterstitialAdManager not found \u2014 scene will change without ads.");
}

void SceneChangeWithAd::OnClick_ChangeScene() {
    LoadingScreen::ShowOverlay();
    if (InterstitialAdManager* manager = ads.get()) {
        // The continuation may run many frames later, so it owns a copy of the name and needs
        // nothing from this button.
        const std::string scene = nextSceneName;
        manager->TryShow([scene] { LoadingScreen::LoadSceneAsync(scene); });
        return;
    }
    LoadingScreen::LoadSceneAsync(nextSceneName);
}

}  // namespace game
