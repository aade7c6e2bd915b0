#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/input/input_source.h"
#include "platform/input/key_code.h"

namespace engine {

class Engine;

// A source for tests: what the calls script is handed over at the next frame's sample, in
// order. Touch contacts are the test's own numbers; the input system gives out finger ids.
//
//   auto& script = ScriptedInputSource::Install(engine);
//   script.TouchDown(1, {100, 200});
//   engine.Frame(dt);                 // the touch is in phase Began
class ScriptedInputSource : public InputSource {
  public:
    // Reports a touch screen, a mouse and a 1920 x 1080 screen of unknown dpi at its first poll.
    ScriptedInputSource();

    // Makes one the engine's input source.
    static ScriptedInputSource& Install(Engine& engine);

    void PressKey(KeyCode key) { pending_.KeyDown(key); }
    void ReleaseKey(KeyCode key) { pending_.KeyUp(key); }
    // Down and up before the next frame.
    void TapKey(KeyCode key);

    void MoveMouse(Vector2 position) { pending_.MouseMove(position); }
    void PressMouse(int button = 0) { pending_.MouseDown(button); }
    void ReleaseMouse(int button = 0) { pending_.MouseUp(button); }
    void Scroll(float notches_up) { pending_.Scroll(Vector2(0, notches_up)); }

    void TouchDown(int64_t contact, Vector2 position) { pending_.TouchDown(contact, position); }
    void TouchMove(int64_t contact, Vector2 position) { pending_.TouchMove(contact, position); }
    void TouchUp(int64_t contact) { pending_.TouchUp(contact); }
    void TouchUp(int64_t contact, Vector2 position) { pending_.TouchUp(contact, position); }
    void TouchCancel(int64_t contact) { pending_.TouchCancel(contact); }

    void SetScreen(int width, int height, float dpi = 0) {
        pending_.ScreenSize(width, height, dpi);
    }
    void SetDevices(bool touch_supported, bool mouse_present) {
        pending_.Devices(touch_supported, mouse_present);
    }
    void LoseFocus() { pending_.FocusLost(); }

    void Poll(InputEvents& out) override;

  private:
    InputEvents pending_;
};

}  // namespace engine
