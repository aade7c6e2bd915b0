#include "platform/render/encode_workers.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace engine {

EncodeWorkers& EncodeWorkers::Shared() {
    static EncodeWorkers workers(
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
    return workers;
}

EncodeWorkers::EncodeWorkers(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { Run(); });
}

EncodeWorkers::~EncodeWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void EncodeWorkers::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void EncodeWorkers::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

void EncodeWorkers::ParallelFor(int count, const std::function<void(int)>& part) {
    if (count <= 0)
        return;
    // Shared with the helpers, which may start after the call has returned and find nothing.
    struct Split {
        const std::function<void(int)>* part;
        int count;
        int next = 0;
        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
        std::exception_ptr failure;
    };
    auto split = std::make_shared<Split>();
    split->part = &part;
    split->count = count;
    auto take = [](Split& s) {
        for (;;) {
            int i = 0;
            {
                std::lock_guard lock(s.mutex);
                if (s.next >= s.count)
                    return;
                i = s.next++;
                ++s.running;
            }
            try {
                (*s.part)(i);
            } catch (...) {
                std::lock_guard lock(s.mutex);
                if (!s.failure)
                    s.failure = std::current_exception();
            }
            std::lock_guard lock(s.mutex);
            if (--s.running == 0)
                s.ended.notify_all();
        }
    };
    const int helpers = std::min(count - 1, size());
    for (int h = 0; h < helpers; ++h)
        Post([split, take] { take(*split); });
    take(*split);
    std::unique_lock lock(split->mutex);
    split->ended.wait(lock, [&] { return split->running == 0 && split->next >= count; });
    if (split->failure)
        std::rethrow_exception(split->failure);
}

}  // namespace engine
