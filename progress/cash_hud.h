#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace game {

// Shows the cash balance on a label and refreshes it every refreshInterval seconds of game time
// (so not while the game is paused).
class CashHUD : public engine::Component {
  public:
    engine::Ref<engine::Text> cashText;  // without it nothing is shown
    std::string prefix = "$";
    float refreshInterval = 0.5f;

    // prefix, then the balance with the culture's digit groups ("$1,234,567").
    void Refresh();

    void OnEnable() override;
    void Update() override;

    static void Fields(engine::TypeBuilder<CashHUD>& t);

  private:
    float t = 0;  // game time since the last refresh
};

}  // namespace game
