#include "platform/ads/ad_service.h"

#include <algorithm>

#include "platform/ads/banner_view.h"
#include "platform/ads/local_ad_network.h"
#include "platform/scene/engine.h"

namespace engine {

AdService::AdService(Engine& engine)
    : engine_(engine),
      self_(std::make_shared<AdService*>(this)),
      network_(std::make_unique<LocalAdNetwork>(engine, LocalAdSettings::Read(engine.project()))) {}

AdService::~AdService() {
    // The network's threads end before the service they report to.
    network_.reset();
    self_.reset();
}

AdService* AdService::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<AdService>() : nullptr;
}

void AdService::SetNetwork(std::unique_ptr<AdNetwork> network) {
    // A null network is ignored, because the accessors dereference network_ without a check.
    if (network)
        network_ = std::move(network);
}

void AdService::Initialize(std::function<void()> done) {
    ++initialize_requests_;
    std::weak_ptr<AdService*> link = self_;
    // The started flag is the main thread's: it is set through the queue whatever the option.
    network_->Initialize([this, link, done = std::move(done)]() mutable {
        // Posted before done is delivered, so a queued done comes after the flag. With the option
        // off, done may run first and still see initialized() as false. The weak link covers a
        // service destroyed before the queue runs.
        engine_.main_thread_queue().Post([link] {
            if (auto self = link.lock())
                (*self)->initialized_ = true;
        });
        if (done)
            Deliver(std::move(done));
    });
}

void AdService::Deliver(std::function<void()> fn) {
    if (!fn)
        return;
    if (main_thread_)
        engine_.main_thread_queue().Post(std::move(fn));
    else
        fn();
}

std::vector<std::shared_ptr<BannerView>> AdService::LiveBanners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    for (const auto& weak : banners_)
        if (auto banner = weak.lock(); banner && !banner->IsDestroyed())
            out.push_back(std::move(banner));
    return out;
}

void AdService::Track(const std::shared_ptr<BannerView>& banner) {
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) {
        auto b = w.lock();
        return !b || b->IsDestroyed();
    });
    banners_.push_back(banner);
}

}  // namespace engine
