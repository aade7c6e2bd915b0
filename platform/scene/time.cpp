/*
 * Gives static access to the clocks of the engine installed with SetCurrent. Nothing here advances
 * a clock: the getters return stored values, and those for game time and delta time switch to the
 * fixed-step ones while in_fixed_step is set. The fixed step and the time scale are checked before
 * they are stored.
 */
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

float Time::deltaTime() {
    return S().in_fixed_step ? S().fixed_delta_time : S().delta_time;
}
float Time::unscaledDeltaTime() {
    return S().unscaled_delta_time;
}
float Time::fixedDeltaTime() {
    return S().fixed_delta_time;
}
void Time::setFixedDeltaTime(float seconds) {
    // A refused step leaves the previous one in force.
    if (IsValidFixedStep(seconds))
        S().fixed_delta_time = seconds;
    else
        Log::Warning("Time.fixedDeltaTime refused: " + FixedStepRangeError(seconds));
}
float Time::time() {
    // The cast loses precision as the clock grows: from 16384 seconds, about 4.6 hours,
    // neighbouring floats are about 2 ms apart. timeAsDouble avoids this.
    return static_cast<float>(S().in_fixed_step ? S().fixed_time : S().time);
}
double Time::timeAsDouble() {
    return S().in_fixed_step ? S().fixed_time : S().time;
}
float Time::unscaledTime() {
    return static_cast<float>(S().unscaled_time);
}
float Time::fixedTime() {
    return static_cast<float>(S().fixed_time);
}
float Time::timeScale() {
    return S().time_scale;
}
void Time::setTimeScale(float scale) {
    // A negative or non-finite scale would run the clocks backwards: read it as stopped.
    S().time_scale = std::isfinite(scale) ? std::max(0.0f, scale) : 0.0f;
}
int64_t Time::frameCount() {
    return S().frame_count;
}
bool Time::inFixedTimeStep() {
    return S().in_fixed_step;
}
float Time::maximumDeltaTime() {
    return S().maximum_delta_time;
}
int Time::targetFrameRate() {
    return S().target_frame_rate;
}
void Time::setTargetFrameRate(int fps) {
    S().target_frame_rate = fps;
}

}  // namespace engine
