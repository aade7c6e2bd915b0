#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

// One game per data folder: an exclusive lock (flock) on "<folder>/truckgame.lock", held while
// the object lives. The kernel lets go of it when the process ends however it ends, killed
// included, so a lock file left behind never blocks a later start. Not inherited by programs the
// game starts.
class DataFolderLock {
  public:
    enum class Result {
        Held,      // this process holds the folder
        InUse,     // another process holds it
        Unlocked,  // the lock file could not be made or locked (*error says why)
    };
    static constexpr const char* kFileName = "truckgame.lock";

    // Takes the lock without waiting; the folder must exist. `lock` is set only when Held.
    static Result Acquire(const std::filesystem::path& folder,
                          std::unique_ptr<DataFolderLock>& lock, std::string* error = nullptr);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

  private:
    DataFolderLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}

    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace engine
