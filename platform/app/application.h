#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/data/asset_database.h"
#include "platform/data/scene_loader.h"
#include "platform/scene/engine.h"

namespace engine {

class DataFolderLock;
class GlContext;
class QuitSignals;
class RenderDevice;
class SdlInputSource;
class StartSceneWatch;

struct ApplicationOptions {
    std::filesystem::path assets_root;  // holds project.json, scenes/, templates/, data/
    std::filesystem::path data_folder;  // preferences and saved files; empty: DataFolder()
    std::string start_scene;            // empty: the first scene of the build
    // Loads the start scene in place of a load at once (the game's loading overlay); false when
    // it could not be started. Empty: the scene is loaded within Start.
    std::function<bool(const std::string& scene)> load_start_scene;
    // Headless: no window, no sound device, a fixed frame time; drawn offscreen when OpenGL can
    // be had (SDL's offscreen driver), else not drawn at all. Otherwise a visible, resizable
    // window with vsync, real frame times and the sound device.
    bool headless = true;
    int width = 1280;  // the window, or the offscreen screen, in pixels
    int height = 720;
    std::string title = "Truck Game";
    // Both limits count from the frame in which the start scene came in (the frames of a
    // loading overlay before it are not counted).
    int max_frames = -1;      // -1: no limit
    double max_seconds = -1;  // -1: no limit
    float headless_frame_time = 1.0f / 60.0f;
    // Written after the last frame when set (PNG).
    std::filesystem::path screenshot;
};

// The running game: the project settings, the asset database and the scene loader on the assets
// folder, the preference file in the data folder, the window or the offscreen screen with its
// OpenGL device, input and sound, and the main loop.
class Application {
  public:
    explicit Application(ApplicationOptions options);
    // Lets go of the device before its context, then of the engine.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // False (logged) when the project file or the start scene can't be loaded, another process
    // holds the data folder, or a window was asked for and can't be opened. In a window the
    // player is shown why, too.
    bool Start();
    // Runs frames until quit or a limit, showing each but the last; returns the process exit
    // code: 1 when the start scene failed to load in a later frame (logged, and shown to the
    // player in a window) or the screenshot asked for could not be written. SIGINT, SIGTERM and
    // SIGHUP (caught from Start on) quit after the current frame, the same way as closing the
    // window.
    int Run();

    // Writes the screen as drawn by the last frame to a PNG (RGB, written atomically; the folder
    // is made when missing). Call it after Run, or after Engine::Frame outside Run; inside a
    // frame use RequestScreenshot. False (logged, and *error) without a device or when reading
    // or writing fails.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);
    // The screenshot is taken by Run right after the current (or next) frame has been drawn.
    void RequestScreenshot(std::filesystem::path file);

    Engine& engine() { return *engine_; }
    const ApplicationOptions& options() const { return options_; }
    const std::filesystem::path& PreferenceFile() const { return preference_file_; }
    // None when running without OpenGL.
    RenderDevice* device() const { return device_.get(); }
    GlContext* gl_context() const { return context_.get(); }

  private:
    bool OpenScreen();
    void CloseScreen();
    void Resized(int width, int height);
    bool LockDataFolder();
    // Logs the error; in a window it is shown to the player as well, until dismissed.
    void Fail(const std::string& log_line, const std::string& player_text);
    void StartSceneFailed();

    ApplicationOptions options_;
    std::filesystem::path preference_file_;
    std::unique_ptr<QuitSignals> quit_signals_;
    std::unique_ptr<DataFolderLock> data_lock_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<JsonSceneLoader> loader_;
    std::unique_ptr<StartSceneWatch> start_watch_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<RenderDevice> device_;
    SdlInputSource* sdl_source_ = nullptr;
    std::filesystem::path requested_screenshot_;
};

}  // namespace engine
