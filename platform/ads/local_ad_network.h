#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/local_ad_settings.h"
#include "platform/ads/timed_worker.h"
#include "platform/core/ref.h"

namespace engine {

class Engine;
class InterstitialPanel;

// The advert network of this machine: no advert network is contacted. Loads wait their latency
// on a worker thread and then fill or fail as the settings say; a shown interstitial is a
// full-screen panel (InterstitialPanel) over everything, during which the game gets no input;
// loaded banners are strips of a panel just under it (BannerPanel).
// Tests drive the shown advert with CloseShown, ClickShown and FailShown.
class LocalAdNetwork : public AdNetwork {
  public:
    static constexpr const char* kName = "LocalAds";
    static constexpr const char* kTestInterstitialUnitId = "local-test-interstitial";
    static constexpr const char* kTestBannerUnitId = "local-test-banner";

    LocalAdNetwork(Engine& engine, LocalAdSettings settings);
    ~LocalAdNetwork() override;

    // The current engine's advert service's network when it is this stand-in, else none.
    static LocalAdNetwork* Current();

    // Main thread; each request reads them when it is made.
    LocalAdSettings& settings() { return settings_; }

    std::string name() const override { return kName; }
    std::string TestInterstitialUnitId() const override { return kTestInterstitialUnitId; }
    std::string TestBannerUnitId() const override { return kTestBannerUnitId; }
    void Initialize(std::function<void()> done) override;
    void LoadInterstitial(const std::string& unitId, LoadDone done) override;
    void LoadBanner(const std::string& unitId, LoadDone done) override;
    std::optional<AdError> Present(const std::shared_ptr<InterstitialAd>& ad) override;
    void Dismiss(const InterstitialAd& ad) override;

    // Every unit id a load was asked for, interstitials and banners, in order.
    const std::vector<std::string>& LoadRequests() const { return load_requests_; }
    // Times the network itself started (once however often it is asked).
    int starts() const { return starts_; }

    // The advert on screen and its panel; none when nothing shows.
    std::shared_ptr<InterstitialAd> shown() const;
    InterstitialPanel* panel() const { return panel_.get(); }
    // What the player can do to the shown advert; false when nothing shows.
    bool CloseShown();
    bool ClickShown();
    // The shown advert breaks: it leaves the screen and raises failed-to-show.
    bool FailShown(const std::string& error);

    // Blocks until the worker has handed over everything scheduled (tests).
    void WaitIdle() { worker_.WaitIdle(); }

  private:
    friend class InterstitialPanel;
    void PanelGone(InterstitialPanel* panel);

    Engine& engine_;
    LocalAdSettings settings_;
    std::vector<std::string> load_requests_;
    int starts_ = 0;
    bool started_ = false;
    std::chrono::steady_clock::time_point ready_at_;
    Ref<InterstitialPanel> panel_;
    // Declared last: its thread ends first.
    TimedWorker worker_;
};

}  // namespace engine
