/*
 * Gathers work from other threads under a mutex and runs it, in posting order, on the thread that
 * calls Drain.
 */
#include "platform/core/main_thread_queue.h"

#include <exception>
#include <string>

#include "platform/core/log.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap lets the work run without the lock held, so a task can call Post without
        // deadlocking.
        batch.swap(pending_);
    }
    for (auto& work : batch) {
        // Catching per task lets the rest of the batch run after one throws.
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in main-thread work: ") + e.what());
        } catch (...) {
            Log::Error("Exception in main-thread work: unknown exception");
        }
    }
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace engine
