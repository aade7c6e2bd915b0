#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/interstitial_ad.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// The single, persistent owner of the game's full-screen advert: initialises the advert
// service, keeps one advert loaded ahead, shows it on request and, after every close or failed
// show, destroys it and loads the next. Reachable by name at run time as the type
// "InterstitialAdManager", its static "Instance" and its method "ShowInterstitial".
class InterstitialAdManager : public engine::Component {
  public:
    // The live manager; a destroyed one reads as none.
    static engine::Ref<InterstitialAdManager> Instance;

    std::string androidAdUnitId;
    std::string iosAdUnitId;
    bool dontDestroyOnLoad = true;
    bool preloadOnStart = true;
    std::shared_ptr<engine::InterstitialAd> interstitialAd;
    bool isLoading = false;
    std::function<void()> _pendingAfterClose;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // androidAdUnitId, else the network's test interstitial unit.
    std::string GetAdUnitId() const;
    void LoadInterstitial();
    // Shows a ready advert, else logs and starts a load (unless one is in flight). Returns at
    // once either way.
    void ShowInterstitial();
    void OnButtonShowInterstitial();
    // Shows a ready advert and runs onClosed once it is gone (closed or failed to show); with
    // none ready, runs onClosed at once and then starts a load.
    void TryShow(std::function<void()> onClosed);

    static void Fields(engine::TypeBuilder<InterstitialAdManager>& t);

  private:
    engine::Routine StartUp();
    void RegisterEvents(const std::shared_ptr<engine::InterstitialAd>& ad);
    void CleanupAndPreload(const std::shared_ptr<engine::InterstitialAd>& ad);
    // Closed or failed to show: the next load, then the pending continuation.
    void AdGone(const std::shared_ptr<engine::InterstitialAd>& ad);
    bool Ready() const;
};

}  // namespace game
