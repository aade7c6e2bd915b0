#pragma once

#include <memory>
#include <string>

#include "platform/ads/local_ad_network.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace engine {
class BannerView;
}

namespace game {

// A standard banner at the top of the screen for as long as its scene object lives.
class BannerAd : public engine::Component {
  public:
    // The banner unit; the deployment's (the local stand-in's) by default.
    std::string androidBannerId = engine::LocalAdNetwork::kTestBannerUnitId;
    std::shared_ptr<engine::BannerView> bannerView;

    void Start() override;
    void OnDestroy() override;

    void LoadBanner();
    // For buttons: the banner, when there is one.
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();

    static void Fields(engine::TypeBuilder<BannerAd>& t);
};

}  // namespace game
