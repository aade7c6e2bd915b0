#include "platform/scene/engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"

namespace engine {

namespace {
Engine* current_engine = nullptr;
}

std::filesystem::path Engine::DataFolder() const {
    return options_.data_folder.empty() ? engine::DataFolder() : options_.data_folder;
}

Engine& Engine::Current() {
    if (!current_engine)
        throw MissingReferenceError("no engine is running");
    return *current_engine;
}

Engine* Engine::CurrentOrNull() {
    return current_engine;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)), project_(options_.project) {
    // A refused step leaves the default already in time_, which the warning then reports.
    if (IsValidFixedStep(project_.fixed_step))
        time_.fixed_delta_time = project_.fixed_step;
    else
        Log::Warning("Project settings: " + FixedStepRangeError(project_.fixed_step) + "; using " +
                     std::to_string(time_.fixed_delta_time) + " s");
    prefs_ = options_.prefs_file.empty() ? PreferenceStore::InMemory()
                                         : PreferenceStore::OpenFile(options_.prefs_file);
    routines_ = std::make_unique<RoutineScheduler>(time_);
    world_ = std::make_unique<World>(time_, *routines_, project_);
    scenes_ = std::make_unique<SceneSystem>(*world_, project_);
    previous_ = current_engine;
    current_engine = this;
    Time::SetCurrent(&time_);
    World::SetCurrent(world_.get());
    RoutineScheduler::SetCurrent(routines_.get());
    SceneSystem::SetCurrent(scenes_.get());
    Prefs::SetCurrent(prefs_.get());
}

Engine::~Engine() {
    // Quit first, while everything still exists; then the shutdown hooks and the teardown.
    world_->SendApplicationQuit();
    for (size_t i = 0; i < shutdown.size(); ++i)
        shutdown[i]();
    // Cleared again after DestroyAll, since callbacks run during the teardown may start new
    // routines.
    routines_->Clear();
    world_->DestroyAll();
    routines_->Clear();
    // Popped from the back, so a service goes before the ones created ahead of it, which it may
    // still use.
    while (!services_.empty())
        services_.pop_back();
    // Restored last: teardown callbacks still reach this engine through the static facades.
    current_engine = previous_;
    Time::SetCurrent(previous_ ? &previous_->time_ : nullptr);
    World::SetCurrent(previous_ ? previous_->world_.get() : nullptr);
    RoutineScheduler::SetCurrent(previous_ ? previous_->routines_.get() : nullptr);
    SceneSystem::SetCurrent(previous_ ? previous_->scenes_.get() : nullptr);
    Prefs::SetCurrent(previous_ ? previous_->prefs_.get() : nullptr);
}

void Engine::SetFocus(bool focused) {
    window_focused_ = focused;
    FocusChanged();
}

void Engine::HoldFocus() {
    ++focus_holds_;
    FocusChanged();
}

void Engine::ReleaseFocus() {
    if (focus_holds_ > 0)
        --focus_holds_;
    FocusChanged();
}

void Engine::FocusChanged() {
    const bool focused = window_focused_ && focus_holds_ == 0;
    // Compares with the newest queued value, not the delivered one. From true, a loss and a regain
    // queue false, true; against focus_value_ the regain would be lost.
    const bool last = pending_focus_.empty() ? focus_value_ : pending_focus_.back();
    if (focused != last)
        pending_focus_.push_back(focused);
}

void Engine::Frame(float real_dt) {
    if (!std::isfinite(real_dt) || real_dt < 0)
        real_dt = 0;
    TimeState& t = time_;
    ++t.frame_count;
    t.unscaled_delta_time = real_dt;
    t.unscaled_time += real_dt;
    t.delta_time = std::min(real_dt * t.time_scale, t.maximum_delta_time);
    t.time += t.delta_time;

    // 1. platform events
    for (size_t i = 0; i < input_phase.size(); ++i)
        input_phase[i]();
    for (const bool focused : std::exchange(pending_focus_, {})) {
        focus_value_ = focused;
        world_->SendFocus(focused);
    }
    // 2. work handed back by worker threads
    queue_.Drain();
    // 3. scene activations
    scenes_->ProcessPending();
    // 4. Start
    world_->RunPendingStarts();
    // 5. fixed steps, none at time scale 0
    for (size_t i = 0; i < before_fixed_steps.size(); ++i)
        before_fixed_steps[i]();
    fixed_accumulator_ += t.delta_time;
    const double step = t.fixed_delta_time;
    const double frame_end = t.time;
    int steps = 0;
    while (step > 0 && fixed_accumulator_ + 1e-9 >= step) {
        if (steps == kMaxFixedStepsPerFrame) {
            fixed_accumulator_ = std::fmod(fixed_accumulator_, step);
            break;
        }
        ++steps;
        fixed_accumulator_ -= step;
        ++t.fixed_step_count;
        t.fixed_time += step;
        t.in_fixed_step = true;
        for (size_t i = 0; i < fixed_step_start.size(); ++i)
            fixed_step_start[i]();
        world_->RunFixedUpdate();
        routines_->ResumeFixedStep();
        for (size_t i = 0; i < physics_step.size(); ++i)
            physics_step[i](static_cast<float>(step));
        t.in_fixed_step = false;
        world_->RunPendingStarts();
    }
    t.time = frame_end;
    for (size_t i = 0; i < after_fixed_steps.size(); ++i)
        after_fixed_steps[i]();
    // 6. Update
    world_->RunUpdate();
    // 7. routines, then delayed calls
    routines_->ResumeFrame();
    world_->RunDelayedCalls();
    for (size_t i = 0; i < after_update.size(); ++i)
        after_update[i]();
    // 8. LateUpdate
    world_->RunLateUpdate();
    // 9. rendering
    rendering_ = true;
    for (size_t i = 0; i < render_phase.size(); ++i)
        render_phase[i]();
    rendering_ = false;
    // 10. end of frame
    routines_->ResumeEndOfFrame();
    // 11. free what was destroyed
    world_->FreeDestroyed();
}

void Engine::RunFrames(int count, float real_dt) {
    // A quit requested during a frame lets that frame finish.
    for (int i = 0; i < count && !quit_requested_; ++i)
        Frame(real_dt);
}

}  // namespace engine
