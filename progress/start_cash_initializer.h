#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Gives a new player the starting cash when created.
class StartCashInitializer : public engine::Component {
  public:
    int startingCash = 50000;
    // true: only when no balance is stored yet; false: every time it is created.
    bool onlyIfMissing = true;

    void Awake() override;

    static void Fields(engine::TypeBuilder<StartCashInitializer>& t);
};

}  // namespace game
