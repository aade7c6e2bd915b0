#pragma once

#include <string_view>

#include "platform/core/math.h"
#include "platform/input/key_code.h"
#include "platform/input/touch.h"

namespace engine {

class InputSystem;

// Static view of the current engine's InputSystem. Without an engine, or while the game's input
// is blocked (InputSystem::BlockGameInput), nothing is held and every value is zero; the device
// tests (touchSupported, mousePresent) still answer.
class Input {
  public:
    Input() = delete;

    static bool GetKey(KeyCode key);
    // This frame's edge; inside a fixed step, the step's own (each edge reaches one step).
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool AnyKey();
    static bool AnyKeyDown();

    // 0 left, 1 right, 2 middle; other numbers are never held.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels from the bottom-left, y up.
    static Vector2 MousePosition();
    // This frame's wheel movement in notches; positive y is up.
    static Vector2 MouseScrollDelta();
    // "Mouse X" and "Mouse Y": this frame's movement x 0.1 per pixel (positive y is up);
    // "Mouse ScrollWheel": notches x 0.1.
    static float GetAxis(std::string_view name);
    static bool MousePresent();

    static int TouchCount();
    static Touch GetTouch(int index);
    static bool TouchSupported();

    // The current engine's input system (made on first use); none without an engine.
    static InputSystem* Current();
};

}  // namespace engine
