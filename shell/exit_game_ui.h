#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// The exit button's confirmation: the button shows the panel, its cancel button hides it again
// and its confirm button asks the game to quit (the loop ends after the current frame).
class ExitGameUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> exitConfirmPanel;

    void OnExitButtonPressed();
    void OnCancelExit();
    void OnConfirmExit();

    // Hides the panel, whatever state the scene gave it.
    void Start() override;

    static void Fields(engine::TypeBuilder<ExitGameUI>& t);
};

}  // namespace game
