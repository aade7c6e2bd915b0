#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// One thread that runs jobs when they fall due, in due order (then in the order scheduled). The
// thread starts with the first job; what is not yet due when the worker is destroyed is dropped.
class TimedWorker {
  public:
    TimedWorker() = default;
    ~TimedWorker();
    TimedWorker(const TimedWorker&) = delete;
    TimedWorker& operator=(const TimedWorker&) = delete;

    void Schedule(std::chrono::milliseconds delay, std::function<void()> job);
    // Blocks until no job is waiting or running.
    void WaitIdle();

  private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;
        uint64_t order;
        std::function<void()> fn;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Job> jobs_;
    uint64_t next_order_ = 0;
    bool running_job_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine
