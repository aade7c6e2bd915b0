#include "platform/scene/time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"

namespace engine {

bool IsValidFixedStep(double seconds) {
    return std::isfinite(seconds) && seconds >= kMinFixedStep && seconds <= kMaxFixedStep;
}

std::string FixedStepRangeError(double seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "the fixed step must lie between %g and %g seconds, got %g",
                  static_cast<double>(kMinFixedStep), static_cast<double>(kMaxFixedStep), seconds);
    return text;
}

namespace {
// Stands in while no engine is installed, so callers need no null check. Values set on it are not
// carried over to an engine installed later.
TimeState fallback_state;
TimeState* current_state = nullptr;
TimeState& S() {
    return current_state ? *current_state : fallback_state;
}
}  // namespace

void Time::SetCurrent(TimeState* state) {
    current_state = state;
}
TimeState* Time::Current() {
    return current_state;
}

float Time::DeltaTime() {
    return S().in_fixed_step ? S().fixed_delta_time : S().delta_time;
}
float Time::UnscaledDeltaTime() {
    return S().unscaled_delta_time;
}
float Time::FixedDeltaTime() {
    return S().fixed_delta_time;
}
void Time::SetFixedDeltaTime(float seconds) {
    if (IsValidFixedStep(seconds))
        S().fixed_delta_time = seconds;
    else
        Log::Warning("Time.fixedDeltaTime refused: " + FixedStepRangeError(seconds));
}
float Time::time() {
    return static_cast<float>(S().in_fixed_step ? S().fixed_time : S().time);
}
double Time::TimeAsDouble() {
    return S().in_fixed_step ? S().fixed_time : S().time;
}
float Time::UnscaledTime() {
    return static_cast<float>(S().unscaled_time);
}
float Time::FixedTime() {
    return static_cast<float>(S().fixed_time);
}
float Time::TimeScale() {
    return S().time_scale;
}
void Time::SetTimeScale(float scale) {
    // A negative or non-finite scale would run the clocks backwards: read it as stopped.
    S().time_scale = std::isfinite(scale) ? std::max(0.0f, scale) : 0.0f;
}
int64_t Time::FrameCount() {
    return S().frame_count;
}
bool Time::InFixedTimeStep() {
    return S().in_fixed_step;
}
float Time::MaximumDeltaTime() {
    return S().maximum_delta_time;
}
int Time::TargetFrameRate() {
    return S().target_frame_rate;
}
void Time::SetTargetFrameRate(int fps) {
    S().target_frame_rate = fps;
}

}  // namespace engine
