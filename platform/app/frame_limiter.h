#pragma once

#include <chrono>
#include <functional>

namespace engine {

// Paces frames to the target frame rate: after each frame it sleeps until one period has passed
// since the previous frame's due time. A frame late by more than a period starts the count
// afresh instead of hurrying the next ones. A target of 0 or below does not wait.
class FrameLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    using NowFunction = std::function<Clock::time_point()>;
    using SleepFunction = std::function<void(Clock::time_point)>;

    // The clock and the sleep are the real ones unless given (tests).
    explicit FrameLimiter(NowFunction now = {}, SleepFunction sleep_until = {});

    void AfterFrame(int target_frame_rate);

  private:
    NowFunction now_;
    SleepFunction sleep_until_;
    Clock::time_point next_frame_;
};

}  // namespace engine
