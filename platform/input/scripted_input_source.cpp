/*
 * Collects scripted input in one pending batch, which Poll hands over whole and then empties.
 */
#include "platform/input/scripted_input_source.h"

#include <memory>

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"

namespace engine {

ScriptedInputSource::ScriptedInputSource() {
    // Queued like any scripted event, so SetScreen or SetDevices calls made before the first poll
    // follow these defaults in the same batch.
    pending_.Devices(true, true);
    pending_.ScreenSize(1920, 1080, 0);
}

ScriptedInputSource& ScriptedInputSource::Install(Engine& engine) {
    auto* source =
        engine.GetService<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>());
    return *static_cast<ScriptedInputSource*>(source);
}

void ScriptedInputSource::TapKey(KeyCode key) {
    pending_.KeyDown(key);
    pending_.KeyUp(key);
}

void ScriptedInputSource::Poll(InputEvents& out) {
    for (const InputEvent& e : pending_.events())
        out.Push(e);
    pending_.Clear();
}

}  // namespace engine
