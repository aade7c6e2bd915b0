/*
 * Runs callbacks on one background thread at set times. Schedule adds a job under the mutex and
 * wakes Run, which picks the earliest, waits until it is due and calls it with the mutex released.
 * WaitIdle sleeps until Run signals that nothing is left.
 */
#include "platform/ads/timed_worker.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/log.h"

namespace engine {

// A job already running is waited for, so the worker must not be destroyed from inside one of its
// own jobs.
TimedWorker::~TimedWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TimedWorker::Schedule(std::chrono::milliseconds delay, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({Clock::now() + std::max(delay, std::chrono::milliseconds(0)),
                         next_order_++, std::move(job)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

void TimedWorker::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stop_ || (jobs_.empty() && !running_job_); });
}

void TimedWorker::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (jobs_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (const Clock::time_point due = next->due; Clock::now() < due) {
            // A copy: a job scheduled while this waits may move the list, and the wait reads its
            // deadline again when it wakes.
            wake_.wait_until(lock, due);
            continue;
        }
        // Moved out first, since the erase ends the iterator's life.
        std::function<void()> fn = std::move(next->fn);
        jobs_.erase(next);
        running_job_ = true;
        // Unlocked, so the job itself may call Schedule.
        lock.unlock();
        // An exception that left the thread's function would end the process.
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("[Ads] Exception on the advert worker: ") + e.what());
        } catch (...) {
            Log::Error("[Ads] Exception on the advert worker");
        }
        // What the job captured is released outside the lock and before WaitIdle can return.
        fn = nullptr;
        lock.lock();
        running_job_ = false;
        idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace engine
