#pragma once

#include <set>
#include <vector>

#include "platform/input/touch.h"

// What the touch-driven cameras share in reading drags and pinches: this frame's touches, the
// fingers locked because they came down where the camera must not listen, and the change of a
// pinch's span. Each camera keeps its own rules (what locks a finger, how pixels are scaled).
namespace engine {

// Ended or Canceled: the finger is gone after this frame.
inline bool IsEnding(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// This frame's touches, in index order.
std::vector<Touch> CurrentTouches();

// The touch of that finger, or none.
const Touch* FindTouch(const std::vector<Touch>& touches, int fingerId);

// The locking pass over this frame's touches: a touch that begins where `startsLocked` says
// locks its finger until the touch ends, wherever it moves meanwhile. A touch that begins
// elsewhere unlocks its id: ids are reused, and an end missed while the camera was not reading
// must not lock the next finger that gets the id.
template <class StartsLocked>
void UpdateLockedFingers(std::set<int>& locked, const std::vector<Touch>& touches,
                         StartsLocked&& startsLocked) {
    for (const Touch& touch : touches) {
        if (touch.phase == TouchPhase::Began) {
            if (startsLocked(touch))
                locked.insert(touch.fingerId);
            else
                locked.erase(touch.fingerId);
        } else if (IsEnding(touch.phase)) {
            locked.erase(touch.fingerId);
        }
    }
}

// The touches whose finger is not locked, in index order.
std::vector<Touch> UnlockedTouches(const std::vector<Touch>& touches, const std::set<int>& locked);

// How far two fingers moved apart since the last frame, in pixels (negative as they close).
float PinchSpanChange(const Touch& a, const Touch& b);

}  // namespace engine
