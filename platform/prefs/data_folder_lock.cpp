#include "platform/prefs/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine {

DataFolderLock::Result DataFolderLock::Acquire(const std::filesystem::path& folder,
                                               std::unique_ptr<DataFolderLock>& lock,
                                               std::string* error) {
    auto why = [&](const std::string& what, int code) {
        if (error)
            *error = what + ": " + std::error_code(code, std::generic_category()).message();
    };
    const std::filesystem::path file = folder / kFileName;
    // The file stays when the game ends: removing it would race with a copy starting up.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        why("Cannot open " + file.string(), errno);
        return Result::Unlocked;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EINTR)
            continue;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            why(file.string() + " is locked", code);
            return Result::InUse;
        }
        why("Cannot lock " + file.string(), code);
        return Result::Unlocked;
    }
    lock.reset(new DataFolderLock(file, fd));
    return Result::Held;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace engine
