#pragma once

#include <array>

#include "platform/core/math.h"
#include "platform/data/registration.h"

namespace engine {

// Began: the frame the finger went down. Moved / Stationary: down, its position changed since
// the last frame or not. Ended / Canceled: lifted or taken away by the system; reported for one
// frame, after which the finger id is free again.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

template <>
struct EnumNames<TouchPhase> {
    static constexpr std::array names = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
};

// One finger in this frame's snapshot.
struct Touch {
    // The smallest whole number no other current touch has; stable for the touch's life.
    int fingerId = -1;
    // Pixels from the bottom-left of the screen, y up.
    Vector2 position{0, 0};
    // Movement since the last frame, pixels (zero in the Began frame).
    Vector2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
