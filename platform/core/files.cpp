#include "platform/core/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Shared by all threads of the process: together with the pid it gives simultaneous saves of the
// same file different temporary names.
std::atomic<unsigned> temp_counter{0};

// Returns false so that bool functions can report and leave in one statement. A null `error` just
// drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) {
        *error = std::move(message);
    }
    return false;
}

std::string ErrnoText(int code) {
    return std::error_code(code, std::generic_category()).message();
}

bool FailErrno(std::string* error, std::string_view what, const fs::path& path, int code) {
    return Fail(error, std::string(what) + " " + path.string() + ": " + ErrnoText(code));
}

// Writes all of `bytes`, retrying short writes and interruptions. Returns 0 or an errno value.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A short write moves the view forward: if 4096 of 10000 bytes were taken, the next call
        // starts at the remaining 5904.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int FsyncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Makes the rename itself durable. Some file systems refuse fsync on folders; that's fine.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    FsyncRetrying(fd);
    ::close(fd);
}

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<fs::path> HomeFolder() {
    if (auto home = Env("HOME")) {
        return fs::path(*home);
    }
    // getpwuid_r puts the strings that `entry` points to in this buffer, so the folder is copied
    // into a path before the buffer goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

// ".<name>.tmp.<pid>.": the start of every temporary WriteFileAtomic makes for a file.
std::string TemporaryPrefix(const fs::path& name) {
    return "." + name.string() + ".tmp.";
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid in "<pid>.<n>" when the text is exactly that, both parts decimal.
std::optional<long> TemporaryOwner(std::string_view rest) {
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !AllDigits(rest.substr(dot + 1))) {
        return std::nullopt;
    }
    return ProcessIdText(rest.substr(0, dot));
}

bool ProcessRuns(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

std::optional<long> ProcessIdText(std::string_view text) {
    if (text.size() > 9 || !AllDigits(text)) {
        return std::nullopt;
    }
    const long pid = std::stol(std::string(text));
    return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

int RemoveFilesOfEndedProcesses(
    const fs::path& folder, const std::function<std::optional<long>(std::string_view)>& owner_of) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const std::optional<long> owner = owner_of(entry);
        // Ours or a running process's: it may still be writing it.
        if (!owner || *owner == ::getpid() || ProcessRuns(*owner)) {
            continue;
        }
        std::error_code status_ec;
        if (!it->is_regular_file(status_ec) || it->is_symlink(status_ec)) {
            continue;
        }
        if (::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

int RemoveStaleTemporaries(const fs::path& file) {
    const fs::path name = file.filename();
    if (name.empty() || name == "." || name == "..") {
        return 0;
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = TemporaryPrefix(name);
    return RemoveFilesOfEndedProcesses(folder, [&](std::string_view entry) -> std::optional<long> {
        if (entry.substr(0, prefix.size()) != prefix) {
            return std::nullopt;
        }
        return TemporaryOwner(entry.substr(prefix.size()));
    });
}

bool WriteFileAtomic(const fs::path& file, std::string_view bytes, std::string* error) {
    const fs::path name = file.filename();
    if (name.empty() || name == "." || name == "..") {
        return Fail(error, "Cannot write " + file.string() + ": not a file name");
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    RemoveStaleTemporaries(file);

    // Keep the permissions of the file being replaced.
    mode_t mode = 0644;
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keeps the set-id and sticky bits along with the ordinary permissions.
        mode = old.st_mode & 07777;
    }

    fs::path temp;
    int fd = -1;
    // O_EXCL makes open() fail rather than reuse an existing file. Each attempt draws a new
    // counter value, giving names such as ".save.json.tmp.1234.0" and then
    // ".save.json.tmp.1234.1". Errors other than a taken name end the attempts at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / (TemporaryPrefix(name) + std::to_string(::getpid()) + "." +
                         std::to_string(temp_counter.fetch_add(1)));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            return FailErrno(error, "Cannot create temporary file", temp, errno);
        }
    }
    if (fd < 0) {
        return FailErrno(error, "Cannot create temporary file", temp, EEXIST);
    }

    // Takes the error code by value, so it is read before close() and unlink() can overwrite
    // errno.
    auto abandon = [&](std::string_view what, int code) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        return FailErrno(error, what, file, code);
    };

    // The umask may have narrowed the mode given to open().
    if (::fchmod(fd, mode) != 0) {
        return abandon("Cannot set permissions of", errno);
    }
    if (int code = WriteAll(fd, bytes)) {
        return abandon("Cannot write", code);
    }
    // Must come before the rename. Otherwise a power loss could leave the new name pointing at
    // content that never reached the disk.
    if (int code = FsyncRetrying(fd)) {
        return abandon("Cannot sync", code);
    }
    int closed = ::close(fd);
    // The descriptor is gone even if close() reported an error, so `abandon` must not close it
    // again: the number may already belong to another thread's file.
    fd = -1;
    if (closed != 0) {
        return abandon("Cannot close", errno);
    }
    // Both names are in the same folder, so this stays within one file system and swaps the files
    // in one step.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return FailErrno(error, "Cannot replace", file, code);
    }
    // The target already has its new content here, so trouble in syncing the folder doesn't turn
    // the save into a failure.
    SyncFolder(folder);
    return true;
}

std::optional<std::string> ReadFileBytes(const fs::path& file, std::string* error) {
    // Non-blocking, so that opening a FIFO or a device returns at once and can be refused.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        FailErrno(error, "Cannot open", file, errno);
        return std::nullopt;
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the file that is checked is the one that
    // is read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        FailErrno(error, "Cannot read", file, code);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(error, "Cannot read " + file.string() + ": not a regular file");
        return std::nullopt;
    }
    std::string bytes;
    // The size is only a hint for the allocation. The loop below reads until end of file, so a
    // file that grows, or reports size 0, is still read to its end.
    if (info.st_size > 0) {
        bytes.reserve(static_cast<size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int code = errno;
            ::close(fd);
            FailErrno(error, "Cannot read", file, code);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool IsExistingFile(const std::filesystem::path& file) {
    if (file.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

bool EnsureFolder(const fs::path& folder, std::string* error) {
    if (folder.empty()) {
        return true;  // the current folder
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder's presence decides, not `ec`: a folder that is there counts as success whatever
    // create_directories reported.
    if (fs::is_directory(folder)) {
        return true;
    }
    // Gives the message a reason when create_directories reported no error and yet there is no
    // folder.
    if (!ec) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    return Fail(error, "Cannot create folder " + folder.string() + ": " + ec.message());
}

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // Refuses two dots in a row anywhere, so "a..b" is turned down although it would stay inside
    // the folder.
    if (name.find("..") != std::string_view::npos) {
        return false;
    }
    // The explicit length 3 brings the NUL into the set; built from the literal alone, the view
    // would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

fs::path DataFolder() {
    if (auto dir = Env("TRUCKGAME_DATA_DIR")) {
        // Used exactly as given, while the two fallbacks below append the game's own folder.
        return fs::path(*dir);
    }
    if (auto dir = Env("XDG_DATA_HOME")) {
        return fs::path(*dir) / "truckgame";
    }
    if (auto home = HomeFolder()) {
        return *home / ".local" / "share" / "truckgame";
    }
    return {};
}

fs::path PicturesFolder() {
    if (auto dir = Env("XDG_PICTURES_DIR")) {
        return fs::path(*dir);
    }
    if (auto home = HomeFolder()) {
        return *home / "Pictures";
    }
    return {};
}

}  // namespace engine
