#include "platform/ads/interstitial_panel.h"

#include <cmath>
#include <string>

#include "platform/ads/interstitial_ad.h"
#include "platform/ads/local_ad_network.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/button.h"
#include "platform/ui/game_input_block.h"
#include "platform/ui/hud_scaler.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"

namespace engine {

using namespace UiBuilder;

InterstitialPanel* InterstitialPanel::Build(LocalAdNetwork& network,
                                            std::shared_ptr<InterstitialAd> ad,
                                            const LocalAdSettings& settings) {
    GameObject* root = OverlayRoot("LocalInterstitialAd", kSortingOrder);
    if (!root)
        return nullptr;
    // Laid out in units of a 1080-high screen, like the game's own interfaces.
    root->AddComponent<HudScaler>();
    auto* panel = root->AddComponent<InterstitialPanel>();
    panel->network_ = &network;
    panel->ad_ = ad;
    panel->countdown_left_ = std::max(0.0f, settings.countdown_seconds);
    if (!settings.interactive && settings.headless_close_seconds > 0)
        panel->auto_close_left_ = settings.headless_close_seconds;

    // The backdrop takes every press the body and the button don't.
    GameObject* backdrop = Child("Backdrop", root);
    Place(backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Opaque: a banner or the game's interface must not show through it.
    backdrop->AddComponent<Image>()->color = {0.05f, 0.05f, 0.08f, 1};

    GameObject* body = Child("Body", root);
    Place(body, {0.15f, 0.15f}, {0.85f, 0.75f}, {0, 0}, {0, 0});
    panel->body_ = MakeButton(body, kBodyColor);
    LocalAdNetwork* net = &network;
    panel->body_->onClick.AddListener([net] { net->ClickShown(); }, panel);
    // Dark on the yellow body: white on it would hardly read.
    for (Text* label : {MakeLabel(body, "Title", "IKLAN", 64, {0, 0.5f}, {1, 1}, {0, 0}, {-40, 0}),
                        MakeLabel(body, "Note", "Iklan contoh dari layanan iklan lokal", 28, {0, 0},
                                  {1, 0.5f}, {0, 0}, {-40, 0})}) {
        label->color = kDarkText;
        label->bestFit = true;
    }

    // Left of the close button, the two a gap apart.
    panel->countdown_ =
        MakeLabel(root, "Countdown", "", 24, {1, 1}, {1, 1}, {-290, -50}, {220, 40});
    panel->countdown_->bestFit = true;

    GameObject* close = Child("CloseButton", root);
    Place(close, {1, 1}, {1, 1}, {-90, -50}, {140, 56});
    panel->close_ = MakeButton(close, {0.9f, 0.9f, 0.9f, 1});
    // Dimmed during the countdown, yet its label still reads.
    panel->close_->colors.disabledColor = {0.6f, 0.6f, 0.6f, 1};
    panel->close_->onClick.AddListener([net] { net->CloseShown(); }, panel);
    panel->close_label_ = MakeLabel(close, "Label", "Tutup", 28, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel->close_label_->color = kDarkText;
    panel->close_label_->bestFit = true;

    root->AddComponent<GameInputBlock>();
    panel->Refresh();
    return panel;
}

int InterstitialPanel::CountdownLeft() const {
    return static_cast<int>(std::ceil(countdown_left_));
}

void InterstitialPanel::Refresh() {
    const int left = CountdownLeft();
    if (close_)
        close_->interactable = left <= 0;
    if (countdown_)
        countdown_->text = left > 0 ? "Tutup dalam " + std::to_string(left) : "";
}

void InterstitialPanel::Update() {
    const float dt = Time::UnscaledDeltaTime();
    countdown_left_ = std::max(0.0f, countdown_left_ - dt);
    Refresh();
    if (auto_close_left_ >= 0) {
        auto_close_left_ -= dt;
        if (auto_close_left_ <= 0 && network_)
            network_->CloseShown();
    }
}

// When the network went first, its destructor has cleared network_, and the close is not reported.
void InterstitialPanel::OnDestroy() {
    if (network_)
        network_->PanelGone(this);
}

}  // namespace engine
