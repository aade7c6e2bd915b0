#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

// Something that finishes in a later frame (a scene load, a web request, an advert event).
// Routines can wait for it; completion is always reported on the main thread.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const { return done_; }
    float progress() const { return progress_; }

  protected:
    void SetProgress(float p) { progress_ = std::clamp(p, 0.0f, 1.0f); }
    void SetDone() {
        progress_ = 1.0f;
        done_ = true;
    }

  private:
    float progress_ = 0;
    bool done_ = false;
};

}  // namespace engine
