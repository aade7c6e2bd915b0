/*
 * Shows and hides the confirmation panel and passes a confirmed exit on to the engine. A panel is
 * optional: without one, showing and hiding do nothing and confirming still quits.
 */
#include "shell/exit_game_ui.h"

#include "platform/data/type_registry.h"
#include "platform/scene/engine.h"

namespace game {

void ExitGameUI::Fields(engine::TypeBuilder<ExitGameUI>& t) {
    t.Field("exitConfirmPanel", &ExitGameUI::exitConfirmPanel);
    // The handlers are registered by name, so a renamed one needs its string kept or the data
    // changed.
    t.Method("OnExitButtonPressed", &ExitGameUI::OnExitButtonPressed);
    t.Method("OnCancelExit", &ExitGameUI::OnCancelExit);
    t.Method("OnConfirmExit", &ExitGameUI::OnConfirmExit);
}

ENGINE_REGISTER_COMPONENT(ExitGameUI);

void ExitGameUI::Start() {
    if (exitConfirmPanel)
        exitConfirmPanel->SetActive(false);
}

void ExitGameUI::OnExitButtonPressed() {
    if (exitConfirmPanel)
        exitConfirmPanel->SetActive(true);
}

void ExitGameUI::OnCancelExit() {
    if (exitConfirmPanel)
        exitConfirmPanel->SetActive(false);
}

void ExitGameUI::OnConfirmExit() {
    // With no engine running there is nothing to stop, and the call does nothing.
    if (engine::Engine* e = engine::Engine::CurrentOrNull())
        e->RequestQuit();
}

}  // namespace game
