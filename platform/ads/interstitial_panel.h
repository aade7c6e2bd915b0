#pragma once

#include <memory>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/component.h"

namespace engine {

class Button;
class InterstitialAd;
class LocalAdNetwork;
class Text;
struct LocalAdSettings;

// The local stand-in's interstitial on screen: a full-screen canvas above every other (built by
// code), the advert's body (a press is a click on the advert), a countdown and the close button
// "Tutup", which takes presses once the countdown is over. While it lives the game's input is
// blocked and the pointers pressed before it are let go. Headless it closes itself after the
// settings' time. Its clocks are real time, so it works while the game is frozen.
class InterstitialPanel : public Component {
  public:
    // Above any canvas the game makes.
    static constexpr int kSortingOrder = 32767;
    static constexpr Vector4 kBodyColor{0.95f, 0.75f, 0.2f, 1};
    // The texts on the body and on the close button.
    static constexpr Vector4 kDarkText{0.1f, 0.1f, 0.1f, 1};

    static InterstitialPanel* Build(LocalAdNetwork& network, std::shared_ptr<InterstitialAd> ad,
                                    const LocalAdSettings& settings);

    std::shared_ptr<InterstitialAd> ad() const { return ad_.lock(); }
    Button* CloseButton() const { return close_.get(); }
    Button* body() const { return body_.get(); }
    // Whole seconds left before the close button takes presses (0 once it does).
    int CountdownLeft() const;

    void Update() override;
    void OnDestroy() override;

  private:
    friend class LocalAdNetwork;
    void Refresh();

    LocalAdNetwork* network_ = nullptr;
    std::weak_ptr<InterstitialAd> ad_;
    Ref<Button> close_;
    Ref<Button> body_;
    Ref<Text> countdown_;
    Ref<Text> close_label_;
    float countdown_left_ = 0;
    // Below 0: never closes by itself.
    float auto_close_left_ = -1;
};

}  // namespace engine
