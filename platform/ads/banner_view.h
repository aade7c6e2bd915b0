#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_types.h"
#include "platform/core/event.h"

namespace engine {

class AdService;

// A banner of the current engine's advert service. A loaded banner shows itself; Hide and Show
// toggle it; Destroy removes it for good. Its events come as the service's thread option says.
class BannerView : public std::enable_shared_from_this<BannerView> {
  public:
    // None without an engine.
    static std::shared_ptr<BannerView> Create(std::string unitId, AdSize size = AdSize::Standard(),
                                              AdPosition position = AdPosition::Top);

    const std::string& UnitId() const { return unit_id_; }
    AdSize size() const { return size_; }
    // On the screen: the size in logical pixels scaled by the screen's dpi / 160 (as they are
    // while the dpi is unknown).
    float WidthInPixels() const;
    float HeightInPixels() const;
    AdPosition position() const { return position_; }
    bool IsLoaded() const { return loaded_; }
    // Loaded, not hidden and not destroyed.
    bool IsVisible() const { return loaded_ && !hidden_ && !destroyed_; }
    bool IsDestroyed() const { return destroyed_; }

    // Main thread. Asks the network for the banner; a later load replaces the shown one.
    void LoadAd(const AdRequest& request);
    void Show() { hidden_ = false; }
    void Hide() { hidden_ = true; }
    void Destroy() { destroyed_ = true; }

    Event<> onLoaded;
    Event<AdError> onLoadFailed;

    struct Key {
        explicit Key() = default;
    };
    BannerView(Key, std::weak_ptr<AdService*> service, std::string unitId, AdSize size,
               AdPosition position);

  private:
    std::weak_ptr<AdService*> service_;
    std::string unit_id_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
