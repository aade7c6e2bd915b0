#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/data/asset_database.h"
#include "platform/data/scene_loader.h"
#include "platform/scene/engine.h"

namespace engine {

struct ApplicationOptions {
    std::filesystem::path assets_root;  // holds project.json, scenes/, templates/, data/
    std::filesystem::path data_folder;  // preferences and saved files; empty: DataFolder()
    std::string start_scene;            // empty: the first scene of the build
    bool headless = true;
    int max_frames = -1;      // -1: no limit
    double max_seconds = -1;  // -1: no limit
    float headless_frame_time = 1.0f / 60.0f;
};

// The running game: the project settings, the asset database and the scene loader on the assets
// folder, the preference file in the data folder, and the main loop.
class Application {
  public:
    explicit Application(ApplicationOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // False (logged) when the project file or the start scene can't be loaded.
    bool Start();
    // Runs frames until quit or a limit; returns the process exit code.
    int Run();

    Engine& engine() { return *engine_; }
    const ApplicationOptions& options() const { return options_; }
    const std::filesystem::path& preference_file() const { return preference_file_; }

  private:
    ApplicationOptions options_;
    std::filesystem::path preference_file_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<JsonSceneLoader> loader_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace engine
