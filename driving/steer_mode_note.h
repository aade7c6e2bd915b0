#pragma once

#include "driving/steer_ui_selector.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// Tells the player that a steering mode chosen during a drive waits for the next scene start:
// note is shown while the saved mode differs from the one the selector applied.
class SteerModeNote : public engine::Component {
  public:
    engine::Ref<SteerUISelector> selector;
    engine::Ref<engine::GameObject> note;

    void Update() override;

    static void Fields(engine::TypeBuilder<SteerModeNote>& t);
};

}  // namespace game
