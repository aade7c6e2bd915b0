#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/key_code.h"

namespace engine {

// One thing a device reported. Positions are pixels from the bottom-left of the screen, y up.
struct InputEvent {
    enum class Kind : uint8_t {
        KeyDown,
        KeyUp,
        MouseMove,    // position
        MouseDown,    // button: 0 left, 1 right, 2 middle, 3 and 4 the side buttons
        MouseUp,      // button
        Scroll,       // position holds the wheel movement in notches: x right, y up
        TouchDown,    // contact, position
        TouchMove,    // contact, position
        TouchUp,      // contact, position (when has_position)
        TouchCancel,  // contact
        ScreenSize,   // position holds width and height; dpi (0 when unknown)
        Devices,      // touch_supported, mouse_present
        FocusLost,    // every key, button and touch is let go; touches are cancelled
    };
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    int button = 0;
    // The device's own id of a touch contact; the input system gives out the finger ids.
    int64_t contact = 0;
    Vector2 position{0, 0};
    bool has_position = true;
    float dpi = 0;
    bool touch_supported = false;
    bool mouse_present = false;
};

// What happened since the last sample, in order. Sources and the platform layer both write here;
// the input system applies and clears it once per frame.
class InputEvents {
  public:
    void KeyDown(KeyCode key) { Push({.kind = InputEvent::Kind::KeyDown, .key = key}); }
    void KeyUp(KeyCode key) { Push({.kind = InputEvent::Kind::KeyUp, .key = key}); }
    void MouseMove(Vector2 position) {
        Push({.kind = InputEvent::Kind::MouseMove, .position = position});
    }
    void MouseDown(int button) { Push({.kind = InputEvent::Kind::MouseDown, .button = button}); }
    void MouseUp(int button) { Push({.kind = InputEvent::Kind::MouseUp, .button = button}); }
    void Scroll(Vector2 notches) { Push({.kind = InputEvent::Kind::Scroll, .position = notches}); }
    void TouchDown(int64_t contact, Vector2 position) {
        Push({.kind = InputEvent::Kind::TouchDown, .contact = contact, .position = position});
    }
    void TouchMove(int64_t contact, Vector2 position) {
        Push({.kind = InputEvent::Kind::TouchMove, .contact = contact, .position = position});
    }
    void TouchUp(int64_t contact, Vector2 position) {
        Push({.kind = InputEvent::Kind::TouchUp, .contact = contact, .position = position});
    }
    // Lifted where it last was.
    void TouchUp(int64_t contact) {
        Push({.kind = InputEvent::Kind::TouchUp, .contact = contact, .has_position = false});
    }
    void TouchCancel(int64_t contact) {
        Push({.kind = InputEvent::Kind::TouchCancel, .contact = contact, .has_position = false});
    }
    void ScreenSize(int width, int height, float dpi) {
        Push({.kind = InputEvent::Kind::ScreenSize,
              .position = Vector2(static_cast<float>(width), static_cast<float>(height)),
              .dpi = dpi});
    }
    void Devices(bool touch_supported, bool mouse_present) {
        Push({.kind = InputEvent::Kind::Devices,
              .touch_supported = touch_supported,
              .mouse_present = mouse_present});
    }
    void FocusLost() { Push({.kind = InputEvent::Kind::FocusLost}); }

    void Push(const InputEvent& e) { events_.push_back(e); }
    const std::vector<InputEvent>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    void Clear() { events_.clear(); }

    // A point from a top-left, y-down device (SDL) in screen coordinates.
    static Vector2 FromTopLeft(Vector2 p, float screen_height) {
        return {p.x, screen_height - p.y};
    }

  private:
    std::vector<InputEvent> events_;
};

}  // namespace engine
