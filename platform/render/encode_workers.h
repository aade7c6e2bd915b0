#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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

// The jobs a service has handed to the workers, kept on the main thread until a frame's start
// after they end, where their operations are done. Job has `JobEnd end`, `Run()` and `Done()`,
// which makes its operation done.
template <class Job>
class WorkerJobs {
  public:
    // Runs the job on a worker.
    void Post(const std::shared_ptr<Job>& job) {
        jobs_.push_back(job);
        EncodeWorkers::Shared().Post([job] { job->Run(); });
    }
    // A job that ended without a worker: its operation is done at the next frame's start.
    void Add(std::shared_ptr<Job> job) { jobs_.push_back(std::move(job)); }
    // Blocks until every job has ended.
    void WaitAll() {
        for (const std::shared_ptr<Job>& job : jobs_)
            job->end.Wait();
    }
    // Calls each(job) on every job, then makes the ended ones' operations done and lets them go.
    template <class Each>
    void FrameStart(Each&& each) {
        std::erase_if(jobs_, [&](const std::shared_ptr<Job>& job) {
            each(*job);
            if (!job->end.Finished())
                return false;
            job->Done();
            return true;
        });
    }
    void FrameStart() {
        FrameStart([](Job&) {});
    }
    int size() const { return static_cast<int>(jobs_.size()); }

  private:
    std::vector<std::shared_ptr<Job>> jobs_;
};

}  // namespace engine
