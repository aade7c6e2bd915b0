#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// The worker threads that encode pictures, one small pool for the whole process: the bands of a
// PNG and the encodes that run off the main thread share it instead of starting threads of
// their own. Started on first use, one thread a core up to 8.
// The end of a job handed to the workers: the worker writes its results, then calls Set; the
// main thread reads them only once Finished() (or after Wait()).
class JobEnd {
  public:
    void Set() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        ended_.notify_all();
    }
    bool Finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return finished_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
};

class EncodeWorkers {
  public:
    static EncodeWorkers& Shared();

    explicit EncodeWorkers(int threads);
    ~EncodeWorkers();
    EncodeWorkers(const EncodeWorkers&) = delete;
    EncodeWorkers& operator=(const EncodeWorkers&) = delete;

    int size() const { return static_cast<int>(threads_.size()); }
    // Runs the job on a worker, in the order posted. A job must not throw.
    void Post(std::function<void()> job);
    // Runs part(0) .. part(count - 1) on free workers and on the calling thread, and returns
    // once all have run. The caller takes every part no worker has started, so a job already
    // on a worker can split itself without waiting for a free one. The first exception a part
    // throws is thrown here, after every part has ended.
    void ParallelFor(int count, const std::function<void(int)>& part);

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
