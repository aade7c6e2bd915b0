#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_types.h"

namespace engine {

class BannerView;
class InterstitialAd;

// What stands behind the advert service: where adverts come from and how they are shown. The
// game never sees it; it calls AdService, InterstitialAd and BannerView.
class AdNetwork {
  public:
    using LoadDone = std::function<void(std::optional<AdError>)>;

    virtual ~AdNetwork() = default;

    virtual std::string name() const = 0;
    // Units to use when the game names none of its own.
    virtual std::string TestInterstitialUnitId() const = 0;
    virtual std::string TestBannerUnitId() const = 0;

    // Each calls done exactly once, later, on any thread. Initialisation may be asked again and
    // again; a load may be asked before it has completed.
    virtual void Initialize(std::function<void()> done) = 0;
    virtual void LoadInterstitial(const std::string& unitId, LoadDone done) = 0;
    virtual void LoadBanner(const std::string& unitId, LoadDone done) = 0;

    // Main thread. Puts the advert over everything; none when it shows (it then reports through
    // the advert's Report calls), else why it can't.
    virtual std::optional<AdError> Present(const std::shared_ptr<InterstitialAd>& ad) = 0;
    // Main thread. Takes a shown advert off the screen without reporting (it was destroyed).
    virtual void Dismiss(const InterstitialAd& ad) = 0;
};

}  // namespace engine
