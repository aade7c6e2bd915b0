#include "platform/input/touch_gesture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

Touch At(int id, TouchPhase phase, Vector2 position = {0, 0}, Vector2 delta = {0, 0}) {
    return Touch{id, position, delta, phase};
}

TEST(LockedFingers, ATouchBegunOnAControlStaysLockedUntilItEnds) {
    // Fingers that come down left of x = 100 are on a control.
    const auto onControl = [](const Touch& t) { return t.position.x < 100; };
    std::set<int> locked;
    const struct {
        std::vector<Touch> frame;
        std::set<int> want;
    } frames[] = {
        {{At(0, TouchPhase::Began, {50, 0}), At(1, TouchPhase::Began, {500, 0})}, {0}},
        // Sliding off the control or resting changes nothing.
        {{At(0, TouchPhase::Moved, {500, 0}), At(1, TouchPhase::Moved, {50, 0})}, {0}},
        {{At(0, TouchPhase::Stationary, {500, 0}), At(1, TouchPhase::Ended)}, {0}},
        {{At(0, TouchPhase::Canceled)}, {}},
        {{At(2, TouchPhase::Began, {10, 0})}, {2}},
        // The end of finger 2 was missed: the next finger given the id starts unlocked.
        {{At(2, TouchPhase::Began, {500, 0})}, {}},
    };
    int n = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(n++);
        UpdateLockedFingers(locked, f.frame, onControl);
        EXPECT_EQ(locked, f.want);
    }
    const std::vector<Touch> touches = {At(4, TouchPhase::Moved), At(5, TouchPhase::Moved),
                                        At(6, TouchPhase::Moved)};
    const std::vector<Touch> unlocked = UnlockedTouches(touches, {5});
    ASSERT_EQ(unlocked.size(), 2u);
    EXPECT_EQ(unlocked[0].fingerId, 4);
    EXPECT_EQ(unlocked[1].fingerId, 6);
    EXPECT_EQ(FindTouch(touches, 6), &touches[2]);
    EXPECT_EQ(FindTouch(touches, 7), nullptr);
}

TEST(PinchSpan, TheChangeSinceTheLastFrameInPixels) {
    // 200 apart, each moved 50 outward: 100 apart before.
    EXPECT_FLOAT_EQ(PinchSpanChange(At(0, TouchPhase::Moved, {0, 0}, {-50, 0}),
                                    At(1, TouchPhase::Moved, {200, 0}, {50, 0})),
                    100);
    // Closing, one finger resting.
    EXPECT_FLOAT_EQ(PinchSpanChange(At(0, TouchPhase::Stationary, {0, 0}),
                                    At(1, TouchPhase::Moved, {0, 30}, {0, -10})),
                    -10);
    EXPECT_FLOAT_EQ(
        PinchSpanChange(At(0, TouchPhase::Began, {5, 5}), At(1, TouchPhase::Began, {5, 5})), 0);
}

}  // namespace
}  // namespace engine
