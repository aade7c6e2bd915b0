#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

// Starts other programs (the browser's handler, a settings tool) for the engine
// (Engine::GetService<ProcessLauncher>()). A program is started from an argument vector, found
// on $PATH, with no shell between: an argument reaches it as it stands, whatever characters it
// holds. The game does not wait for it; its end is collected in the background.
class ProcessLauncher {
  public:
    // argv[0] is the program. True when it was started; else false with *error set.
    using Spawner = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;

    explicit ProcessLauncher(Engine& engine);

    // Tests put a recorder here.
    Spawner spawn;

    // Starts the program through `spawn`; false with *error set when it cannot.
    bool Launch(const std::vector<std::string>& argv, std::string* error = nullptr);

    // The real spawner: posix_spawnp, standard input from /dev/null.
    static bool SpawnDetached(const std::vector<std::string>& argv, std::string* error);
    // The full path of an executable on $PATH, if there is one.
    static std::optional<std::string> FindOnPath(std::string_view program);
};

}  // namespace engine
