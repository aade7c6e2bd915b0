#include "platform/app/application.h"

#include <chrono>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace engine {

Application::Application(ApplicationOptions options) : options_(std::move(options)) {
    if (options_.data_folder.empty())
        options_.data_folder = DataFolder();
    preference_file_ = options_.data_folder / "prefs.json";
}

Application::~Application() {
    engine_.reset();
    if (AssetDatabase::Current() == assets_.get())
        AssetDatabase::SetCurrent(nullptr);
}

bool Application::Start() {
    EngineOptions engine_options;
    std::string error;
    // The loader logs each error; a project that still names scenes starts.
    if (!LoadProjectSettings(options_.assets_root / "project.json", engine_options.project,
                             &error) &&
        engine_options.project.scenes.empty())
        return false;
    std::string folder_error;
    if (!EnsureFolder(options_.data_folder, &folder_error))
        Log::Error("[App] Data folder " + options_.data_folder.string() + ": " + folder_error);
    engine_options.prefs_file = preference_file_;

    assets_ = std::make_unique<AssetDatabase>(options_.assets_root);
    AssetDatabase::SetCurrent(assets_.get());
    loader_ = std::make_unique<JsonSceneLoader>(options_.assets_root);
    engine_ = std::make_unique<Engine>(std::move(engine_options));
    engine_->scenes().SetLoader(loader_.get());
    RegisterAudioLoaders(*assets_);
    auto& audio = engine_->GetService<AudioSystem>();
    if (!options_.headless) audio.OpenDevice();

    std::string scene = options_.start_scene;
    if (scene.empty()) {
        const std::string* first = engine_->project().SceneName(0);
        if (!first) {
            Log::Error("[App] The project lists no scenes");
            return false;
        }
        scene = *first;
    }
    Log::Info("[App] Loading scene '" + scene + "'");
    return engine_->scenes().LoadScene(scene);
}

int Application::Run() {
    if (!engine_)
        return 1;
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    double elapsed = 0;
    auto last = Clock::now();
    while (!engine_->quit_requested()) {
        if (options_.max_frames >= 0 && frames >= options_.max_frames)
            break;
        if (options_.max_seconds >= 0 && elapsed >= options_.max_seconds)
            break;
        float dt = options_.headless_frame_time;
        if (!options_.headless) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        engine_->Frame(dt);
        elapsed += dt;
        ++frames;
    }
    Log::Info("[App] Stopped after " + std::to_string(frames) + " frames");
    return 0;
}

}  // namespace engine
