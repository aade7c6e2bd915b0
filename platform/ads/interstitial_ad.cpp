#include "platform/ads/interstitial_ad.h"

#include "platform/ads/ad_service.h"

namespace engine {

InterstitialAd::InterstitialAd(Key, std::weak_ptr<AdService*> service, std::string unitId)
    : service_(std::move(service)), unit_id_(std::move(unitId)) {}

void InterstitialAd::Load(const std::string& unitId, const AdRequest& /*request*/,
                          LoadCallback done) {
    AdService* service = AdService::Current();
    if (!service) {
        if (done)
            done(nullptr, AdError{1, "No advert service is running."});
        return;
    }
    std::weak_ptr<AdService*> link = service->link();
    service->network().LoadInterstitial(
        unitId, [link, unitId, done = std::move(done)](std::optional<AdError> error) {
            // Runs when the network answers, perhaps after the service has gone; the completion is
            // then dropped without a call.
            auto self = link.lock();
            if (!self || !done)
                return;
            std::shared_ptr<InterstitialAd> ad;
            if (!error)
                ad = std::make_shared<InterstitialAd>(Key{}, link, unitId);
            (*self)->Deliver([done, ad, error] { done(ad, error); });
        });
}

AdService* InterstitialAd::service() const {
    auto link = service_.lock();
    return link ? *link : nullptr;
}

bool InterstitialAd::CanShowAd() const {
    return state_ == State::Ready && service();
}

// Queues the event together with a shared_ptr to the advert and copies of the arguments, so both
// outlive the caller until delivery. The advert must therefore be owned by a shared_ptr. With no
// service there is nothing to deliver through and the event is dropped.
template <class... Args>
void InterstitialAd::Raise(Event<Args...> InterstitialAd::*event, Args... args) {
    AdService* s = service();
    if (!s)
        return;
    s->Deliver([self = shared_from_this(), event, args...] { ((*self).*event).Invoke(args...); });
}

void InterstitialAd::Show() {
    AdService* s = service();
    std::optional<AdError> error;
    if (!s)
        error = AdError{1, "The advert service has stopped."};
    else if (state_ == State::Destroyed)
        error = AdError{2, "The advert was destroyed."};
    else if (state_ != State::Ready)
        error = AdError{3, "The advert was already shown."};
    if (!error) {
        // Set before Present because reports are ignored unless the advert is showing. If Present
        // fails the advert is used up and can't be tried again.
        state_ = State::Showing;
        error = s->network().Present(shared_from_this());
        if (error)
            state_ = State::Used;
    }
    // Calling Show on an advert that is on screen also lands here, with code 3, and leaves its
    // showing undisturbed.
    if (error)
        Raise(&InterstitialAd::onFailedToShow, *error);
}

void InterstitialAd::Destroy() {
    const bool was_showing = state_ == State::Showing;
    // Changed before Dismiss, so any close report made from then on is ignored and onClosed is
    // raised only once, below. An advert destroyed without being on screen raises nothing.
    state_ = State::Destroyed;
    if (!was_showing)
        return;
    if (AdService* s = service())
        s->network().Dismiss(*this);
    // Whoever waits for the advert to end still hears of it.
    Raise(&InterstitialAd::onClosed);
}

void InterstitialAd::ReportOpened() {
    if (IsShowing())
        Raise(&InterstitialAd::onOpened);
}

void InterstitialAd::ReportImpression() {
    if (IsShowing())
        Raise(&InterstitialAd::onImpressionRecorded);
}

void InterstitialAd::ReportPaid(const AdValue& value) {
    if (IsShowing())
        Raise(&InterstitialAd::onPaid, value);
}

void InterstitialAd::ReportClicked() {
    if (IsShowing())
        Raise(&InterstitialAd::onClicked);
}

void InterstitialAd::ReportClosed() {
    if (!IsShowing())
        return;
    state_ = State::Used;
    Raise(&InterstitialAd::onClosed);
}

void InterstitialAd::ReportFailedToShow(const AdError& error) {
    if (!IsShowing())
        return;
    state_ = State::Used;
    Raise(&InterstitialAd::onFailedToShow, error);
}

}  // namespace engine
