#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace engine {

// Keeps the screen canvas on its object clear of the advert banners: every frame the canvas
// leaves free the strip of the tallest visible banner at the top and at the bottom of the
// screen, so no control of the canvas sits under a banner whatever the window's size.
class BannerSafeArea : public Component {
  public:
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<BannerSafeArea>& t);

  private:
    void Apply(bool clear);
};

}  // namespace engine
