#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"

namespace engine {

class Engine;

// The engine's advert service (Engine::GetService<AdService>()): initialisation, the thread the
// advert events come on, and the adverts and banners that are alive. A network stands behind
// it; by default the local stand-in, configured from the project's "ads" section and the
// environment (see LocalAdSettings). No advert network is ever contacted.
//
// Completions and advert events come from the network's threads. With
// SetRaiseEventsOnMainThread(true) they are handed to the engine's main-thread queue and run at
// the start of a later frame; without it they run on whatever thread the network used.
class AdService {
  public:
    explicit AdService(Engine& engine);
    ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // The current engine's (made on first use); none without an engine.
    static AdService* Current();

    void SetRaiseEventsOnMainThread(bool on) { main_thread_ = on; }
    bool RaiseEventsOnMainThread() const { return main_thread_; }

    // May be asked from several places in one run: every request is accepted and each done is
    // called once, later, after the network has started. The network starts once.
    void Initialize(std::function<void()> done);
    bool initialized() const { return initialized_; }
    int InitializeRequests() const { return initialize_requests_; }

    std::string name() const { return network_->name(); }
    std::string TestInterstitialUnitId() const { return network_->TestInterstitialUnitId(); }
    std::string TestBannerUnitId() const { return network_->TestBannerUnitId(); }

    AdNetwork& network() { return *network_; }
    // Puts another network behind the service (tests); adverts of the old one stay inert.
    void SetNetwork(std::unique_ptr<AdNetwork> network);

    // Runs fn as the thread option says: queued for the main thread, or at once.
    void Deliver(std::function<void()> fn);

    // Banners not destroyed, oldest first.
    std::vector<std::shared_ptr<BannerView>> LiveBanners() const;

    // Bookkeeping of the adverts (main thread).
    void Track(const std::shared_ptr<BannerView>& banner);
    // A weak handle the adverts keep: none once the service is gone.
    std::weak_ptr<AdService*> link() const { return self_; }

  private:
    Engine& engine_;
    std::shared_ptr<AdService*> self_;
    std::unique_ptr<AdNetwork> network_;
    std::atomic<bool> main_thread_{false};
    bool initialized_ = false;
    int initialize_requests_ = 0;
    std::vector<std::weak_ptr<BannerView>> banners_;
};

}  // namespace engine
