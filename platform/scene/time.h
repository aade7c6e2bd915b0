#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A fixed step outside this range (seconds) is refused: a shorter one would need more steps than
// any frame can run, a longer one makes the physics too coarse to drive on.
inline constexpr float kMinFixedStep = 0.001f;
inline constexpr float kMaxFixedStep = 0.1f;
// Fixed steps one frame may run; time beyond them is dropped, so slow steps can't make the next
// frame slower still.
inline constexpr int kMaxFixedStepsPerFrame = 50;

bool IsValidFixedStep(double seconds);
// "the fixed step must lie between 0.001 and 0.1 seconds, got <seconds>"
std::string FixedStepRangeError(double seconds);

// The clocks of one engine. Scaled time stops at time scale 0; unscaled time is real time.
struct TimeState {
    double time = 0;           // game clock: scaled seconds since start
    double unscaled_time = 0;  // real seconds since start, stamped per frame
    double fixed_time = 0;     // game time of the last fixed step
    float delta_time = 0;      // scaled frame step (the fixed step inside fixed callbacks)
    float unscaled_delta_time = 0;
    float fixed_delta_time = 0.02f;
    float time_scale = 1;
    float maximum_delta_time = 1.0f / 3.0f;  // cap of the scaled frame time
    int64_t frame_count = 0;
    int64_t fixed_step_count = 0;
    bool in_fixed_step = false;
    int target_frame_rate = -1;  // -1: not set
};

// Static view of the current engine's clocks.
class Time {
  public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    // A step outside kMinFixedStep..kMaxFixedStep is refused with a warning.
    static void SetFixedDeltaTime(float seconds);
    static float time();
    static double TimeAsDouble();
    static float UnscaledTime();
    static float FixedTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static int64_t FrameCount();
    static bool InFixedTimeStep();
    static float MaximumDeltaTime();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // The engine installs its clocks here.
    static void SetCurrent(TimeState* state);
    static TimeState* Current();
};

}  // namespace engine
