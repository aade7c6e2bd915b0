#pragma once

#include <string>

#include "ads/interstitial_ad_manager.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// A scene-change button that shows an interstitial first: the loading overlay goes up, a ready
// advert shows over it, and the next scene loads once the advert is gone (at once when none is
// ready or there is no manager).
class SceneChangeWithAd : public engine::Component {
  public:
    std::string nextSceneName;
    // The manager found when created; a destroyed one counts as absent.
    engine::Ref<InterstitialAdManager> ads;

    void Awake() override;
    void OnClick_ChangeScene();

    static void Fields(engine::TypeBuilder<SceneChangeWithAd>& t);
};

}  // namespace game
