/*
 * Holds each frame back until its due time, which moves on by whole periods rather than from the
 * moment a sleep ended, so small oversleeps don't add up.
 */
#include "platform/app/frame_limiter.h"

#include <thread>
#include <utility>

namespace engine {

FrameLimiter::FrameLimiter(NowFunction now, SleepFunction sleep_until)
    : now_(now ? std::move(now) : NowFunction([] { return Clock::now(); })),
      sleep_until_(sleep_until ? std::move(sleep_until) : SleepFunction([](Clock::time_point t) {
          std::this_thread::sleep_until(t);
      })),
      next_frame_(now_()) {}

void FrameLimiter::AfterFrame(int target_frame_rate) {
    const Clock::time_point now = now_();
    if (target_frame_rate <= 0) {
        next_frame_ = now;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / target_frame_rate));
    // At 60 fps a frame ending at 25 ms was due at 16.7: no sleep, and the next stays due at 33.3.
    next_frame_ += period;
    if (next_frame_ + period < now)
        next_frame_ = now;
    else if (next_frame_ > now)
        sleep_until_(next_frame_);
}

}  // namespace engine
