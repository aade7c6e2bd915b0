/*
 * Blocks game input when the component wakes and lifts that block when it is destroyed.
 */
#include "platform/ui/game_input_block.h"

#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "platform/ui/event_system.h"

namespace engine {

void GameInputBlock::Awake() {
    if (InputSystem* input = Input::Current()) {
        input->BlockGameInput();
        blocking_ = true;
    }
    if (EventSystem* events = EventSystem::current())
        events->ReleaseAllPointers();
}

void GameInputBlock::OnDestroy() {
    // Unblocks only what Awake blocked, so a component that woke without an input system leaves
    // the system's blocking untouched.
    if (!blocking_)
        return;
    blocking_ = false;
    if (InputSystem* input = Input::Current())
        input->UnblockGameInput();
}

}  // namespace engine
