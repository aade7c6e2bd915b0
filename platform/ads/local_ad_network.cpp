/*
 * Plays an advert network on this machine, with the delays and outcomes its settings give.
 * Initialize and the loads pass their callbacks to the worker, which calls them on its own thread
 * once the latency is over. Present, the close, the click and the failure act on the one panel
 * that may be up. A close goes by way of the panel's destruction: CloseShown and Dismiss only
 * destroy its object, and its OnDestroy comes back through PanelGone to report it.
 */
#include "platform/ads/local_ad_network.h"

#include <algorithm>

#include "platform/ads/ad_service.h"
#include "platform/ads/banner_panel.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/interstitial_panel.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {

namespace {
// A negative latency counts as none.
std::chrono::milliseconds Ms(int ms) {
    return std::chrono::milliseconds(std::max(0, ms));
}
}  // namespace

LocalAdNetwork::LocalAdNetwork(Engine& engine, LocalAdSettings settings)
    : engine_(engine), settings_(std::move(settings)) {}

LocalAdNetwork::~LocalAdNetwork() {
    // The panel can outlive the network; without its pointer, its Update and OnDestroy no longer
    // call back here.
    if (InterstitialPanel* panel = panel_.get())
        panel->network_ = nullptr;
}

LocalAdNetwork* LocalAdNetwork::Current() {
    AdService* service = AdService::Current();
    return service ? dynamic_cast<LocalAdNetwork*>(&service->network()) : nullptr;
}

void LocalAdNetwork::Initialize(std::function<void()> done) {
    // Later requests complete once the first has, never before it.
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
        started_ = true;
        ++starts_;
        ready_at_ = now + Ms(settings_.init_latency_ms);
    }
    // With 50 ms of latency, a request 20 ms after the first waits the remaining 30, and one made
    // after 80 waits 0.
    worker_.Schedule(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::max(ready_at_ - now, std::chrono::steady_clock::duration::zero())),
                     std::move(done));
}

void LocalAdNetwork::LoadInterstitial(const std::string& unitId, LoadDone done) {
    load_requests_.push_back(unitId);
    // Settled now, not when the worker gets to it, so a settings change during the wait doesn't
    // alter this load. Empty means the load fills.
    std::optional<AdError> outcome;
    if (!settings_.fill)
        outcome = AdError{3, settings_.no_fill_error};
    worker_.Schedule(Ms(settings_.load_latency_ms),
                     [done = std::move(done), outcome] { done(outcome); });
}

void LocalAdNetwork::LoadBanner(const std::string& unitId, LoadDone done) {
    // A loaded banner shows itself: the panel that draws it is there from the first load.
    BannerPanel::Ensure();
    // Banners share the interstitials' latency, fill setting and request list.
    LoadInterstitial(unitId, std::move(done));
}

std::optional<AdError> LocalAdNetwork::Present(const std::shared_ptr<InterstitialAd>& ad) {
    if (settings_.show_fails)
        return AdError{4, settings_.show_error};
    if (panel_)
        return AdError{5, "Another advert is on screen."};
    InterstitialPanel* panel = InterstitialPanel::Build(*this, ad, settings_);
    if (!panel)
        return AdError{6, "Nothing to show the advert in."};
    // Recorded before the reports, so whatever they set off already finds the panel through
    // shown() or CloseShown.
    panel_ = panel;
    ad->ReportOpened();
    ad->ReportImpression();
    ad->ReportPaid(settings_.paid);
    return std::nullopt;
}

std::shared_ptr<InterstitialAd> LocalAdNetwork::shown() const {
    InterstitialPanel* panel = panel_.get();
    return panel ? panel->ad() : nullptr;
}

void LocalAdNetwork::Dismiss(const InterstitialAd& ad) {
    // Compared by identity: dismissing an advert that isn't the one on screen leaves the panel up.
    if (InterstitialPanel* panel = panel_.get(); panel && panel->ad().get() == &ad)
        Destroy(panel->gameObject());
}

bool LocalAdNetwork::CloseShown() {
    InterstitialPanel* panel = panel_.get();
    if (!panel)
        return false;
    // Its going reports the close.
    Destroy(panel->gameObject());
    return true;
}

bool LocalAdNetwork::ClickShown() {
    auto ad = shown();
    if (!ad)
        return false;
    ad->ReportClicked();
    return true;
}

bool LocalAdNetwork::FailShown(const std::string& error) {
    InterstitialPanel* panel = panel_.get();
    auto ad = shown();
    if (!panel || !ad)
        return false;
    // Reported before the panel is destroyed, so it comes ahead of PanelGone's ReportClosed for
    // the same advert.
    ad->ReportFailedToShow(AdError{7, error});
    Destroy(panel->gameObject());
    return true;
}

void LocalAdNetwork::PanelGone(InterstitialPanel* panel) {
    // A panel that isn't the recorded one must not clear the reference to another that is still
    // up.
    if (panel_.get() == panel || !panel_)
        panel_.Reset();
    if (auto ad = panel->ad())
        ad->ReportClosed();
}

}  // namespace engine
