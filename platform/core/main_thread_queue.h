#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work handed back to the main thread by platform worker threads; drained once per frame.
class MainThreadQueue {
  public:
    void Post(std::function<void()> work);
    // Runs what was posted before the call; work posted while draining waits for the next drain.
    void Drain();
    size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
