#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Reset actions for buttons. The owned-truck resets also drop the set the running game holds,
// so they take effect at once and the next save does not write the old set back.
class ResetPrefsButton : public engine::Component {
  public:
    static constexpr int kDefaultCash = 50000;

    // Deletes every preference (the picture files stay), saves, sets the cash to 50000 and
    // refreshes the first cash label found, inactive ones included.
    void ResetAll();
    void ResetCashOnly(int newCash);
    // With the default, 50000 (a binding without an argument).
    void ResetCashOnly();
    void ResetOwnedTrucks();

    static void Fields(engine::TypeBuilder<ResetPrefsButton>& t);
};

}  // namespace game
