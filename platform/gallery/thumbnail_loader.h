#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/image_codec.h"

namespace engine {

// Decodes small pictures of files on a worker thread of its own, for the gallery browser.
// Requests replace what is still waiting, so only the pictures in view are decoded.
class ThumbnailLoader {
  public:
    struct Result {
        std::filesystem::path file;
        bool ok = false;
        ImageCodec::Image image;
        std::string error;
        std::thread::id decoded_on;
    };

    // Thumbnails fit a longest side of max_side pixels.
    explicit ThumbnailLoader(int max_side = 256);
    // Waits for the picture being decoded, if any; the rest is dropped.
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // These files, in order, instead of the ones still waiting.
    void Request(std::vector<std::filesystem::path> files);
    // What has been decoded since the last call (main thread).
    std::vector<Result> TakeFinished();
    // Blocks until nothing waits or is being decoded (tests).
    void WaitIdle();

  private:
    void Work();

    const int max_side_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::filesystem::path> waiting_;
    std::vector<Result> finished_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace engine
