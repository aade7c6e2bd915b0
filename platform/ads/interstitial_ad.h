#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_types.h"
#include "platform/core/event.h"

namespace engine {

class AdService;

// One full-screen advert of the current engine's advert service. It can be shown once, from
// its load until it is shown or destroyed. Its events are raised as the service's thread option
// says (see AdService); each is raised at most once per show.
class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
  public:
    // Completes with an advert, or with none and the error.
    using LoadCallback =
        std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;

    // Asks the current engine's network for an advert of the unit. Without an engine, done gets
    // an error at once.
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);

    enum class State { Ready, Showing, Used, Destroyed };

    const std::string& UnitId() const { return unit_id_; }
    State state() const { return state_; }
    bool IsShowing() const { return state_ == State::Showing; }
    bool IsDestroyed() const { return state_ == State::Destroyed; }
    // Loaded and neither shown nor destroyed, and its service still running.
    bool CanShowAd() const;

    // Main thread. An advert that can't be shown raises onFailedToShow.
    void Show();
    // Main thread. A shown advert leaves the screen and raises onClosed.
    void Destroy();

    Event<> onOpened;
    Event<> onClosed;
    Event<AdError> onFailedToShow;
    Event<> onImpressionRecorded;
    Event<> onClicked;
    Event<AdValue> onPaid;

    // The network's reports of a shown advert (main thread); ignored when it isn't showing.
    void ReportOpened();
    void ReportImpression();
    void ReportPaid(const AdValue& value);
    void ReportClicked();
    void ReportClosed();
    void ReportFailedToShow(const AdError& error);

    struct Key {
        explicit Key() = default;
    };
    InterstitialAd(Key, std::weak_ptr<AdService*> service, std::string unitId);

  private:
    AdService* service() const;
    template <class... Args>
    void Raise(Event<Args...> InterstitialAd::*event, Args... args);

    std::weak_ptr<AdService*> service_;
    std::string unit_id_;
    State state_ = State::Ready;
};

}  // namespace engine
