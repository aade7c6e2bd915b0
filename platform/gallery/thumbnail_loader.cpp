/*
 * Runs one worker thread that takes files from a waiting list, decodes each and collects the
 * results until the owner fetches them. A single mutex guards the lists and flags; wake_ tells the
 * worker of new files or the stop, and idle_ tells WaitIdle that the list has run dry.
 */
#include "platform/gallery/thumbnail_loader.h"

#include <utility>

#include "platform/gallery/gallery_image_loader.h"

namespace engine {

ThumbnailLoader::ThumbnailLoader(int max_side) : max_side_(max_side) {}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker can't miss it between testing its condition and going
        // to sleep.
        stop_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void ThumbnailLoader::Request(std::vector<std::filesystem::path> files) {
    {
        std::lock_guard lock(mutex_);
        waiting_.assign(std::make_move_iterator(files.begin()),
                        std::make_move_iterator(files.end()));
        // The thread starts with the first request that has files; it blocks on the mutex until
        // this scope ends.
        if (!worker_.joinable() && !waiting_.empty())
            worker_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
}

std::vector<ThumbnailLoader::Result> ThumbnailLoader::TakeFinished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void ThumbnailLoader::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

void ThumbnailLoader::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_)
            return;
        Result result;
        result.file = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        // Decoding runs unlocked so that Request and TakeFinished needn't wait for it; busy_ keeps
        // WaitIdle blocked meanwhile.
        lock.unlock();
        result.decoded_on = std::this_thread::get_id();
        result.ok = GalleryImageLoader::DecodeFile(result.file, max_side_, false, &result.image,
                                                   &result.error);
        lock.lock();
        busy_ = false;
        finished_.push_back(std::move(result));
        if (waiting_.empty())
            idle_.notify_all();
    }
}

}  // namespace engine
