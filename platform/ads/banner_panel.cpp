#include "platform/ads/banner_panel.h"

#include <algorithm>

#include "platform/ads/ad_service.h"
#include "platform/ads/banner_view.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {

namespace {

GameObject* MakeStrip(GameObject* parent, const BannerView& banner) {
    World& world = parent->world();
    GameObject* go = world.CreateObject("Banner", parent->transform());
    auto* rect = go->AddComponent<RectTransform>();
    const float y = banner.position() == AdPosition::Top ? 1.0f : 0.0f;
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, y};
    rect->sizeDelta = {banner.WidthInPixels(), banner.HeightInPixels()};
    go->AddComponent<Image>()->color = BannerPanel::kBannerColor;
    GameObject* label = world.CreateObject("Label", go->transform());
    auto* label_rect = label->AddComponent<RectTransform>();
    label_rect->anchorMin = {0, 0};
    label_rect->anchorMax = {1, 1};
    label_rect->sizeDelta = {0, 0};
    auto* text = label->AddComponent<Text>();
    text->text = "Iklan";
    text->fontSize = std::max(1, static_cast<int>(banner.HeightInPixels() * 0.4f));
    text->bestFit = true;
    text->minFontSize = 1;
    text->color = BannerPanel::kBannerTextColor;
    text->alignment = TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return go;
}

}  // namespace

BannerPanel* BannerPanel::Ensure() {
    World* world = World::Current();
    if (!world)
        return nullptr;
    if (BannerPanel* found = world->FindFirst<BannerPanel>(true))
        return found;
    GameObject* root = world->CreateObject("LocalAdBanners");
    world->DontDestroyOnLoad(root);
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    return root->AddComponent<BannerPanel>();
}

GameObject* BannerPanel::StripOf(const BannerView& banner) const {
    for (const Strip& s : strips_)
        if (s.banner.lock().get() == &banner)
            if (GameObject* go = s.object.get(); go && go->ActiveSelf())
                return go;
    return nullptr;
}

void BannerPanel::LateUpdate() {
    Sync();
}

void BannerPanel::Sync() {
    AdService* service = AdService::Current();
    const auto banners =
        service ? service->LiveBanners() : std::vector<std::shared_ptr<BannerView>>{};
    // Strips of banners gone for good go with them.
    std::erase_if(strips_, [](const Strip& s) {
        auto banner = s.banner.lock();
        if (banner && !banner->IsDestroyed() && s.object)
            return false;
        if (GameObject* go = s.object.get())
            Destroy(go);
        return true;
    });
    for (const auto& banner : banners) {
        auto it = std::find_if(strips_.begin(), strips_.end(),
                               [&](const Strip& s) { return s.banner.lock() == banner; });
        if (it == strips_.end()) {
            if (!banner->IsVisible())
                continue;
            strips_.push_back({banner, MakeStrip(gameObject(), *banner)});
            continue;
        }
        if (GameObject* go = it->object.get(); go && go->ActiveSelf() != banner->IsVisible())
            go->SetActive(banner->IsVisible());
    }
}

}  // namespace engine
