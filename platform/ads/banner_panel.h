#pragma once

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/component.h"

namespace engine {

class BannerView;
class GameObject;

// The local stand-in's banners on screen: one canvas, kept across scene loads, just under the
// interstitial, with a strip for each visible banner, the banner's size (logical pixels scaled by
// the screen's dpi / 160) at the top or bottom centre. It follows the banners every frame.
class BannerPanel : public Component {
  public:
    static constexpr int kSortingOrder = 32766;
    // Dark enough for its white label to read (a contrast above 4.5:1).
    static constexpr Vector4 kBannerColor{0.13f, 0.33f, 0.7f, 1};
    static constexpr Vector4 kBannerTextColor{1, 1, 1, 1};

    // The current world's panel, made when missing.
    static BannerPanel* Ensure();

    // The strip shown for a banner; none when it is hidden, destroyed or not loaded.
    GameObject* StripOf(const BannerView& banner) const;

    void LateUpdate() override;

  private:
    struct Strip {
        std::weak_ptr<BannerView> banner;
        Ref<GameObject> object;
    };
    void Sync();

    std::vector<Strip> strips_;
};

}  // namespace engine
