/*
 * Drives FrameLimiter with a fake clock, so pacing is checked exactly and without real waiting.
 * Each test moves the clock by the work of a frame, calls AfterFrame, and then looks at the
 * recorded sleeps or the time that has passed.
 */
#include "platform/app/frame_limiter.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using std::chrono::milliseconds;
using Clock = FrameLimiter::Clock;

// A clock that moves only when the limiter sleeps or a frame is said to have taken time.
struct FakeClock {
    Clock::time_point now{};
    std::vector<Clock::duration> sleeps;

    // The limiter's functions hold a pointer to this clock, so the clock must outlive the limiter
    // and stay where it is.
    FrameLimiter Limiter() {
        return FrameLimiter([this] { return now; },
                            [this](Clock::time_point until) {
                                sleeps.push_back(until - now);
                                now = until;
                            });
    }
};

// Rounds to clock ticks the same way the limiter does, which lets the tests compare with equality.
Clock::duration Period(int fps) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

TEST(FrameLimiterTest, FastFramesArePacedToTheTarget) {
    FakeClock clock;
    FrameLimiter limiter = clock.Limiter();
    const auto start = clock.now;
    for (int i = 0; i < 60; ++i) {
        clock.now += milliseconds(4);  // the frame's own work
        limiter.AfterFrame(60);
    }
    EXPECT_EQ(clock.now - start, Period(60) * 60);
    ASSERT_EQ(clock.sleeps.size(), 60u);
    // 16.7 ms less the 4 ms of work leaves a sleep of about 12.7 ms.
    EXPECT_EQ(clock.sleeps[0], Period(60) - milliseconds(4));
}

TEST(FrameLimiterTest, NoTargetNeverWaits) {
    for (int fps : {0, -1}) {
        FakeClock clock;
        FrameLimiter limiter = clock.Limiter();
        clock.now += milliseconds(1);
        limiter.AfterFrame(fps);
        EXPECT_TRUE(clock.sleeps.empty()) << fps;
    }
}

TEST(FrameLimiterTest, AShortLateFrameIsMadeUpByTheNext) {
    FakeClock clock;
    FrameLimiter limiter = clock.Limiter();
    const auto start = clock.now;
    clock.now += milliseconds(25);  // 8 ms late at 60 fps
    limiter.AfterFrame(60);
    EXPECT_TRUE(clock.sleeps.empty());
    clock.now += milliseconds(2);
    limiter.AfterFrame(60);
    // The second frame ends its work at 27 ms and sleeps until 33.3, two periods from the start.
    EXPECT_EQ(clock.now - start, Period(60) * 2);
}

TEST(FrameLimiterTest, AFrameLateByMoreThanAPeriodStartsTheCountAfresh) {
    FakeClock clock;
    FrameLimiter limiter = clock.Limiter();
    clock.now += milliseconds(100);  // a stall
    limiter.AfterFrame(60);
    const auto after_stall = clock.now;
    clock.now += milliseconds(2);
    limiter.AfterFrame(60);
    // One whole period after the stall, not a burst of catch-up frames.
    EXPECT_EQ(clock.now - after_stall, Period(60));
}

TEST(FrameLimiterTest, ANewTargetTakesEffectAtTheNextFrame) {
    FakeClock clock;
    FrameLimiter limiter = clock.Limiter();
    limiter.AfterFrame(-1);
    const auto start = clock.now;
    // The call without a target moved the due time to now, so a full 33.3 ms is waited.
    limiter.AfterFrame(30);
    EXPECT_EQ(clock.now - start, Period(30));
}

}  // namespace
}  // namespace engine
