#include "platform/scene/routine.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"
#include "platform/scene/async_operation.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"

namespace engine {

namespace {
// Resume saves and restores this around each run, so a routine that starts another one still finds
// its own scheduler at its next wait.
RoutineScheduler* current_scheduler = nullptr;

std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

// ---- Routine ----

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_)
            handle_.destroy();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // An inline child hands control straight back to its caller, which becomes the leaf again. The
    // child's frame stays suspended at its end, so its error can still be read by await_resume.
    if (p.continuation) {
        if (p.task)
            p.task->leaf = p.continuation;
        return p.continuation;
    }
    // The top routine only raises a flag; Resume reads the error from the promise before the frame
    // is destroyed.
    if (p.task)
        p.task->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    // The child joins its parent's task, so a wait made several routines deep is still noted in
    // the one task, and Resume goes straight to the innermost frame.
    child.promise().task = parent.promise().task;
    child.promise().continuation = parent;
    if (parent.promise().task)
        parent.promise().task->leaf = child;
    return child;
}

void Routine::NestedAwaiter::await_resume() const {
    // Rethrowing here raises the child's exception inside the parent, so it climbs from caller to
    // caller until one catches it or it ends in the top routine's promise.
    if (child && child.promise().error)
        std::rethrow_exception(child.promise().error);
}

// ---- RoutineHandle ----

bool RoutineHandle::running() const {
    auto t = task_.lock();
    return t && !t->finished && !t->stopped;
}

bool RoutineHandle::operator==(const RoutineHandle& o) const {
    // Compares which task the pointers share, not its address, so handles stay comparable after
    // the task is gone. Two empty handles are equal.
    return !task_.owner_before(o.task_) && !o.task_.owner_before(task_);
}

// ---- waits ----

namespace routine_detail {

void WaitAwaiter::await_suspend(Routine::Handle h) const {
    RoutineTask* task = h.promise().task;
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!task || !s)
        return;
    TimeState& t = s->time();
    task->leaf = h;
    task->wait = kind;
    task->frame_after = t.frame_count;
    switch (kind) {
        case RoutineWait::ScaledSeconds:
            task->due = t.time + seconds;
            break;
        case RoutineWait::RealSeconds:
            task->due = t.unscaled_time + seconds;
            break;
        case RoutineWait::EndOfFrame:
            // Inside the end-of-frame phase the next chance is the next frame's.
            task->frame_after = s->InEndOfFrame() ? t.frame_count : t.frame_count - 1;
            break;
        case RoutineWait::FixedStep:
            task->fixed_after = t.fixed_step_count;
            break;
        default:
            break;
    }
}

bool RoutineAwaiter::await_ready() const noexcept {
    // A routine that has already ended is not waited for: the caller runs on without suspending.
    return !other || other->finished || other->stopped;
}

void RoutineAwaiter::await_suspend(Routine::Handle h) const {
    RoutineTask* task = h.promise().task;
    if (!task)
        return;
    task->leaf = h;
    task->wait = RoutineWait::Routine;
    task->awaited = other;
}

bool AsyncAwaiter::await_ready() const noexcept {
    return !operation || operation->IsDone();
}

void AsyncAwaiter::await_suspend(Routine::Handle h) const {
    RoutineTask* task = h.promise().task;
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!task)
        return;
    task->leaf = h;
    task->wait = RoutineWait::Async;
    task->operation = operation;
    // Storing the previous frame's number lets ResumeFrame take the routine up in the current
    // frame, if the operation is done by then.
    task->frame_after = s ? s->time().frame_count - 1 : 0;
}

}  // namespace routine_detail

// ---- scheduler ----

RoutineScheduler* RoutineScheduler::Current() {
    return current_scheduler;
}
void RoutineScheduler::SetCurrent(RoutineScheduler* scheduler) {
    current_scheduler = scheduler;
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.valid())
        return {};
    auto task = std::make_shared<RoutineTask>();
    task->owner = owner;
    if (owner) {
        task->owner_life = owner->life();
        task->owner_label = owner->Label();
    }
    task->top = std::move(routine);
    task->top.handle().promise().task = task.get();
    task->leaf = task->top.handle();
    // The task is listed before its first run, so a StopAll called from the routine's own opening
    // stretch finds it.
    tasks_.push_back(task);
    RoutineHandle handle{task};
    Resume(task);
    return handle;
}

void RoutineScheduler::Discard(RoutineTask& task) {
    task.stopped = true;
    task.wait = RoutineWait::None;
    task.awaited.reset();
    task.operation.reset();
    // Destroying the top frame destroys the inline routines it awaits; their locals unwind.
    Routine dead = std::move(task.top);
    // The frame dies with the local above at the end of this function, so destructors inside the
    // routine already see a stopped task with no leaf.
    task.leaf = nullptr;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    auto task = handle.task();
    if (!task || task->finished || task->stopped)
        return;
    // A coroutine must be suspended to be destroyed, so a routine that stops itself gets only the
    // flag, and Resume discards it afterwards.
    if (task->running) {
        task->stopped = true;  // discarded once it suspends
        return;
    }
    Discard(*task);
    Finish(task);
}

void RoutineScheduler::StopAll(const Component* owner) {
    // Stop removes entries from tasks_ and may resume waiters that start new routines, so the loop
    // walks a copy.
    auto snapshot = tasks_;
    for (auto& task : snapshot)
        if (task->owner == owner && !task->finished && !task->stopped)
            Stop(RoutineHandle{task});
}

void RoutineScheduler::StopAllOf(const GameObject* object) {
    auto snapshot = tasks_;
    for (auto& task : snapshot) {
        // The owner pointer may dangle; it is followed only while its life block says the
        // component is alive.
        if (task->finished || task->stopped || !task->owner_life || !task->owner_life->alive)
            continue;
        if (task->owner->gameObject() == object)
            Stop(RoutineHandle{task});
    }
}

void RoutineScheduler::Clear() {
    auto snapshot = std::move(tasks_);
    tasks_.clear();
    // Discard without Finish: no waiter is resumed while everything is being torn down.
    for (auto& task : snapshot)
        Discard(*task);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineTask>& task) {
    if (task->finished || task->stopped || !task->leaf)
        return;
    // The old wait is cleared before resuming, because the awaiters reached inside resume() write
    // the next one into the same fields.
    task->wait = RoutineWait::None;
    task->awaited.reset();
    task->operation.reset();
    task->running = true;
    RoutineScheduler* previous = current_scheduler;
    current_scheduler = this;
    task->leaf.resume();
    current_scheduler = previous;
    task->running = false;
    if (task->finished) {
        auto& error = task->top.handle().promise().error;
        if (error)
            Log::Error("Exception in routine of " + task->owner_label + ": " + ErrorText(error));
        Discard(*task);
        // Discard marks the task stopped; one that ran to its end is turned back into finished.
        task->stopped = false;
        task->finished = true;
        Finish(task);
    } else if (task->stopped) {
        Discard(*task);
        Finish(task);
    }
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineTask>& task) {
    // Whoever waits for this routine goes on at once.
    auto snapshot = tasks_;
    // A waiter that ends when resumed here calls Finish in turn, so a whole chain of waiting
    // routines unwinds within one call.
    for (auto& waiter : snapshot)
        if (waiter->wait == RoutineWait::Routine && waiter->awaited == task)
            Resume(waiter);
    Compact();
}

void RoutineScheduler::Compact() {
    std::erase_if(tasks_, [](const auto& t) { return t->finished || t->stopped; });
}

template <class Pred>
void RoutineScheduler::ResumeWhere(Pred ready) {
    // Routines started during the pass are not in the copy and wait for a later pass. The flags
    // are tested at each task's turn, so one stopped by an earlier task is skipped.
    auto snapshot = tasks_;
    for (auto& task : snapshot)
        if (!task->finished && !task->stopped && !task->running && ready(*task))
            Resume(task);
    Compact();
}

void RoutineScheduler::ResumeFrame() {
    const TimeState& t = time_;
    ResumeWhere([&](const RoutineTask& task) {
        bool later_frame = t.frame_count > task.frame_after;
        switch (task.wait) {
            case RoutineWait::NextFrame:
                return later_frame;
            case RoutineWait::ScaledSeconds:
                return later_frame && t.time >= task.due;
            case RoutineWait::RealSeconds:
                return later_frame && t.unscaled_time >= task.due;
            case RoutineWait::Async:
                return later_frame && (!task.operation || task.operation->IsDone());
            case RoutineWait::Routine:
                return !task.awaited || task.awaited->finished || task.awaited->stopped;
            default:
                return false;
        }
    });
}

void RoutineScheduler::ResumeFixedStep() {
    ResumeWhere([&](const RoutineTask& task) {
        return task.wait == RoutineWait::FixedStep && time_.fixed_step_count > task.fixed_after;
    });
}

void RoutineScheduler::ResumeEndOfFrame() {
    in_end_of_frame_ = true;
    ResumeWhere([&](const RoutineTask& task) {
        return task.wait == RoutineWait::EndOfFrame && time_.frame_count > task.frame_after;
    });
    in_end_of_frame_ = false;
}

}  // namespace engine
