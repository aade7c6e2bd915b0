/*
 * Starts programs without a shell and without waiting for them. Launch checks the argument vector
 * and passes it to the replaceable spawn member, which at first is SpawnDetached. That one starts
 * the child and leaves a detached thread to collect it.
 */
#include "platform/device/process_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace engine {

ProcessLauncher::ProcessLauncher(Engine& /*engine*/) : spawn(&ProcessLauncher::SpawnDetached) {}

bool ProcessLauncher::Launch(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error)
            *error = "no program";
        return false;
    }
    // Calling an empty std::function would throw instead of returning false.
    if (!spawn) {
        if (error)
            *error = "no spawner";
        return false;
    }
    return spawn(argv, error);
}

bool ProcessLauncher::SpawnDetached(const std::vector<std::string>& argv, std::string* error) {
    // Checked again for direct callers; without it args[0] would be the closing null.
    if (argv.empty()) {
        if (error)
            *error = "no program";
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow argv's strings, which outlive the spawn call.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // The error number is the return value, not errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error)
            *error = std::strerror(rc);
        return false;
    }
    // Collects the child whenever it ends, so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which then starts again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::optional<std::string> ProcessLauncher::FindOnPath(std::string_view program) {
    if (program.empty() || program.find('/') != std::string_view::npos)
        return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        // In the last entry there is no colon: dir takes all that is left and rest becomes empty.
        const size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry traditionally means the current directory; it is skipped.
        if (dir.empty())
            continue;
        std::string candidate = std::string(dir) + "/" + std::string(program);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace engine
