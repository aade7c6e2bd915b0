#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class Component;
class AsyncOperation;
struct TimeState;
struct RoutineTask;

// A frame-driven routine: a coroutine started by a component. It runs synchronously up to its
// first wait, and is stopped when its object is deactivated or destroyed.
class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;  // the routine that awaits this one inline
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    // Awaiting a Routine runs it inline as part of the awaiting one: they stop together.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{handle_}; }
    bool valid() const { return static_cast<bool>(handle_); }
    Handle handle() const { return handle_; }

  private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_ = nullptr;
};

// Names a started routine; reads as not running once it ended or was stopped.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineTask> task) : task_(std::move(task)) {}
    bool running() const;
    explicit operator bool() const { return running(); }
    bool operator==(const RoutineHandle& o) const;
    std::shared_ptr<RoutineTask> task() const { return task_.lock(); }

  private:
    std::weak_ptr<RoutineTask> task_;
};

enum class RoutineWait {
    None,
    NextFrame,
    ScaledSeconds,
    RealSeconds,
    EndOfFrame,
    FixedStep,
    Routine,
    Async
};

struct RoutineTask {
    Component* owner = nullptr;
    std::shared_ptr<LifeBlock> owner_life;
    std::string owner_label;
    Routine top;
    std::coroutine_handle<> leaf;
    RoutineWait wait = RoutineWait::None;
    int64_t frame_after = 0;  // resume only in a later frame than this
    int64_t fixed_after = 0;  // resume only in a later fixed step than this
    double due = 0;           // clock reading for timed waits
    std::shared_ptr<RoutineTask> awaited;
    std::shared_ptr<AsyncOperation> operation;
    bool finished = false;
    bool stopped = false;
    bool running = false;
};

// Owns every running routine of one engine and resumes them at their phase of the frame.
class RoutineScheduler {
  public:
    explicit RoutineScheduler(TimeState& time) : time_(time) {}
    ~RoutineScheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(const RoutineHandle& handle);
    void StopAll(const Component* owner);
    // Stops the routines of every component on the object.
    void StopAllOf(const class GameObject* object);
    void Clear();

    void ResumeFrame();
    void ResumeFixedStep();
    void ResumeEndOfFrame();
    size_t count() const { return tasks_.size(); }

    // Used by the wait objects while a routine suspends.
    static RoutineScheduler* Current();
    static void SetCurrent(RoutineScheduler* scheduler);
    TimeState& time() { return time_; }
    bool InEndOfFrame() const { return in_end_of_frame_; }

  private:
    void Resume(const std::shared_ptr<RoutineTask>& task);
    void Finish(const std::shared_ptr<RoutineTask>& task);
    void Discard(RoutineTask& task);
    template <class Pred>
    void ResumeWhere(Pred ready);
    void Compact();

    TimeState& time_;
    std::vector<std::shared_ptr<RoutineTask>> tasks_;
    bool in_end_of_frame_ = false;
};

namespace routine_detail {
struct WaitAwaiter {
    RoutineWait kind;
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct RoutineAwaiter {
    std::shared_ptr<RoutineTask> other;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct AsyncAwaiter {
    std::shared_ptr<AsyncOperation> operation;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
}  // namespace routine_detail

// Waits a routine can make.
inline routine_detail::WaitAwaiter NextFrame() {
    return {RoutineWait::NextFrame};
}
inline routine_detail::WaitAwaiter WaitForSeconds(float s) {
    return {RoutineWait::ScaledSeconds, s};
}
inline routine_detail::WaitAwaiter WaitForSecondsRealtime(float s) {
    return {RoutineWait::RealSeconds, s};
}
inline routine_detail::WaitAwaiter WaitForEndOfFrame() {
    return {RoutineWait::EndOfFrame};
}
inline routine_detail::WaitAwaiter WaitForFixedUpdate() {
    return {RoutineWait::FixedStep};
}
// Waits for a routine started on its own; it survives this routine being stopped.
inline routine_detail::RoutineAwaiter WaitFor(const RoutineHandle& h) {
    return {h.task()};
}
inline routine_detail::AsyncAwaiter WaitFor(std::shared_ptr<AsyncOperation> op) {
    return {std::move(op)};
}

}  // namespace engine
