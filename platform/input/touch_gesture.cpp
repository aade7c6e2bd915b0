#include "platform/input/touch_gesture.h"

#include "platform/input/input.h"

namespace engine {

std::vector<Touch> CurrentTouches() {
    std::vector<Touch> touches;
    const int count = Input::TouchCount();
    touches.reserve(count);
    for (int i = 0; i < count; ++i)
        touches.push_back(Input::GetTouch(i));
    return touches;
}

const Touch* FindTouch(const std::vector<Touch>& touches, int fingerId) {
    for (const Touch& t : touches) {
        if (t.fingerId == fingerId)
            return &t;
    }
    return nullptr;
}

std::vector<Touch> UnlockedTouches(const std::vector<Touch>& touches, const std::set<int>& locked) {
    std::vector<Touch> unlocked;
    for (const Touch& t : touches) {
        if (!locked.count(t.fingerId))
            unlocked.push_back(t);
    }
    return unlocked;
}

float PinchSpanChange(const Touch& a, const Touch& b) {
    const float now = glm::length(a.position - b.position);
    const float before =
        glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    return now - before;
}

}  // namespace engine
