#include "platform/app/application.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/ads/local_ad_network.h"
#include "platform/app/frame_limiter.h"
#include "platform/app/quit_signals.h"
#include "platform/app/sdl_input_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/strings.h"
#include "platform/gallery/gallery_service.h"
#include "platform/input/input_system.h"
#include "platform/prefs/data_folder_lock.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/startup_hooks.h"
#include "platform/uidraw/ui_renderer.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Nothing else clears the window when no camera draws to it.
void ClearScreen() {
    // The scissor test and the write masks also limit glClear, so whatever the last frame left in
    // them is undone first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// SDL's message box on X11 does not wrap: lines past `width` characters are broken at spaces,
// and a word longer than a line (a long path) is cut.
std::string Wrapped(const std::string& text, size_t width = 80) {
    std::string out;
    for (const std::string& paragraph : strings::Split(text, '\n')) {
        std::string line;
        for (std::string word : strings::Split(paragraph, ' ')) {
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                out += line + '\n';
                line.clear();
            }
            for (; word.size() > width; word.erase(0, width))
                out += word.substr(0, width) + '\n';
            line += (line.empty() ? "" : " ") + word;
        }
        out += line + '\n';
    }
    out.pop_back();
    return out;
}

// Mesa frees part of its memory only when the process ends: unloading its driver earlier leaves
// that memory unreachable (and LeakSanitizer reports it). So the video subsystem and the GL
// library, once loaded, stay for the life of the process.
void HoldGlLibrary() {
    // SDL counts these calls; the references taken here are never given back, so closing a window
    // later doesn't unload the driver. After a failure this stays false and the next call tries
    // again.
    static bool held = false;
    if (held)
        return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    held = true;
}

}  // namespace

// Follows the start scene through the scene loader: whether it came in, and when it could not be
// read or built, why. Only that scene's first load counts; later loads pass through unwatched.
class StartSceneWatch final : public SceneLoader {
  public:
    enum class State { Unwatched, Waiting, In, Failed };

    explicit StartSceneWatch(SceneLoader& inner) : inner_(inner) {}

    void Watch(std::string scene) {
        scene_ = std::move(scene);
        state_ = State::Waiting;
    }
    State state() const { return state_; }
    const std::string& scene() const { return scene_; }
    const std::string& error() const { return error_; }

    std::shared_ptr<PreparedScene> Prepare(const std::string& name, std::string* error) override {
        auto prepared = inner_.Prepare(name, error);
        if (!prepared && state_ == State::Waiting && name == scene_)
            Failed(error);
        return prepared;
    }

    bool Build(PreparedScene& prepared, World& world, std::vector<GameObject*>* created,
               std::string* error) override {
        const bool built = inner_.Build(prepared, world, created, error);
        // The scene system makes the scene active before building it.
        if (state_ == State::Waiting && world.ActiveScene().name == scene_) {
            if (built)
                state_ = State::In;
            else
                Failed(error);
        }
        return built;
    }

  private:
    void Failed(const std::string* error) {
        state_ = State::Failed;
        error_ = error ? *error : std::string();
    }

    SceneLoader& inner_;
    std::string scene_;
    std::string error_;
    State state_ = State::Unwatched;
};

Application::Application(ApplicationOptions options) : options_(std::move(options)) {
    if (options_.data_folder.empty())
        options_.data_folder = DataFolder();
    preference_file_ = options_.data_folder / "prefs.json";
    // One bad side replaces both: 0 x 600 becomes 1280 x 720, not 1280 x 600.
    if (options_.width < 1 || options_.height < 1) {
        Log::Warning("[App] Screen size " + std::to_string(options_.width) + " x " +
                     std::to_string(options_.height) + " refused; using 1280 x 720");
        options_.width = 1280;
        options_.height = 720;
    }
    // A limit that is not a number would never be reached.
    if (std::isnan(options_.max_seconds)) {
        Log::Warning("[App] A time limit that is not a number refused; running without one");
        // Run takes any negative limit as none.
        options_.max_seconds = -1;
    }
    // With a step of 0 a headless run's elapsed time would stand still, and max_seconds would
    // never be reached.
    if (!std::isfinite(options_.headless_frame_time) || options_.headless_frame_time <= 0) {
        Log::Warning("[App] Headless frame time refused; using 1/60 s");
        options_.headless_frame_time = 1.0f / 60.0f;
    }
}

Application::~Application() {
    // Goes before the engine, because it detaches the device and the input source from the
    // engine's services.
    CloseScreen();
    engine_.reset();
    // Cleared only when it is still this application's own, so another database made current since
    // then stays in place.
    if (AssetDatabase::Current() == assets_.get())
        AssetDatabase::SetCurrent(nullptr);
    quit_signals_.reset();
}

bool Application::Start() {
    // The game answers these itself, in window and headless runs alike (SDL's own handlers
    // would only post a quit event that a headless run never reads).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    quit_signals_ = std::make_unique<QuitSignals>();
    EngineOptions engine_options;
    std::string error;
    // The loader logs each error; a project that still names scenes starts.
    const std::filesystem::path project_file = options_.assets_root / "project.json";
    engine_options.project.file = project_file.string();
    if (!LoadProjectSettings(project_file, engine_options.project, &error) &&
        engine_options.project.scenes.empty())
        return false;
    std::string folder_error;
    if (!EnsureFolder(options_.data_folder, &folder_error))
        Log::Error("[App] Data folder " + options_.data_folder.string() + ": " + folder_error);
    // Before the preferences are read: a second copy must not save over the first's.
    if (!LockDataFolder())
        return false;
    engine_options.prefs_file = preference_file_;
    engine_options.data_folder = options_.data_folder;

    assets_ = std::make_unique<AssetDatabase>(options_.assets_root);
    AssetDatabase::SetCurrent(assets_.get());
    loader_ = std::make_unique<JsonSceneLoader>(options_.assets_root);
    start_watch_ = std::make_unique<StartSceneWatch>(*loader_);
    engine_ = std::make_unique<Engine>(std::move(engine_options));
    engine_->scenes().SetLoader(start_watch_.get());
    if (!OpenScreen())
        return false;
    // In a window the player closes a shown advert; headless it closes itself.
    if (LocalAdNetwork* ads = LocalAdNetwork::Current())
        ads->settings().interactive = !options_.headless;
    UiRenderer::Install(*engine_);
    auto& audio = engine_->GetService<AudioSystem>();
    if (!options_.headless)
        audio.OpenDevice();

    std::string scene = options_.start_scene;
    if (scene.empty()) {
        const std::string* first = engine_->project().SceneName(0);
        if (!first) {
            Log::Error("[App] The project lists no scenes");
            return false;
        }
        scene = *first;
    }
    StartupHooks::RunBeforeFirstScene();
    Log::Info("[App] Loading scene '" + scene + "'");
    start_watch_->Watch(scene);
    const bool started = options_.load_start_scene ? options_.load_start_scene(scene)
                                                   : engine_->scenes().LoadScene(scene);
    if (!started && start_watch_->state() == StartSceneWatch::State::Failed)
        StartSceneFailed();
    return started;
}

void Application::StartSceneFailed() {
    const std::string& scene = start_watch_->scene();
    const std::string& error = start_watch_->error();
    Fail("[App] The start scene '" + scene + "' couldn't be loaded: " + error,
         "Scene '" + scene + "' tidak dapat dimuat, jadi permainan ditutup.\n\n" + error);
}

bool Application::LockDataFolder() {
    const std::filesystem::path& folder = options_.data_folder;
    std::string error;
    switch (DataFolderLock::Acquire(folder, data_lock_, &error)) {
        case DataFolderLock::Result::Held:
            return true;
        case DataFolderLock::Result::Unlocked:
            // A read-only folder, or a file system without locks: the game runs unguarded.
            Log::Warning("[App] The data folder could not be locked (" + error +
                         "); a second copy of the game on it would not be noticed");
            return true;
        case DataFolderLock::Result::InUse:
            break;
    }
    Fail("[App] The data folder " + folder.string() +
             " is in use: another copy of the game is running on it. Close that one first, or "
             "give this one another --data-dir",
         "Folder data " + folder.string() +
             " sedang dipakai: salinan lain dari permainan ini masih berjalan.\n\nTutup "
             "salinan itu dulu, lalu mulai lagi.");
    return false;
}

void Application::Fail(const std::string& log_line, const std::string& player_text) {
    Log::Error(log_line);
    if (options_.headless)
        return;
    // Shown over the window when there is one; it blocks until the player closes it.
    SDL_Window* parent = context_ ? context_->window() : nullptr;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, options_.title.c_str(),
                                 Wrapped(player_text).c_str(), parent) != 0)
        Log::Warning(std::string("[App] The error could not be shown in a window: ") +
                     SDL_GetError());
}

bool Application::OpenScreen() {
    const bool window = !options_.headless;
    if (!window) {
        if (const char* driver = std::getenv("SDL_VIDEODRIVER"); !driver || !*driver)
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
    } else {
        // Each finger and the mouse are reported once, as themselves.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    }
    HoldGlLibrary();
    GlContextOptions gl;
    gl.title = options_.title;
    gl.width = options_.width;
    gl.height = options_.height;
    gl.visible = window;
    gl.resizable = window;
    gl.vsync = window;
    std::string error;
    context_ = GlContext::Create(gl, &error);
    if (context_) {
        device_ = RenderDevice::Create(&error);
        if (!device_)
            context_.reset();
    }
    auto& render = engine_->GetService<RenderSystem>();
    auto& input = engine_->GetService<InputSystem>();
    if (!device_) {
        if (window) {
            Log::Error("[App] The window could not be opened (" + error +
                       "); --headless runs without one");
            return false;
        }
        Log::Warning("[App] No offscreen OpenGL (" + error + "); running without drawing");
        render.SetScreenSize(options_.width, options_.height);
        input.events().ScreenSize(options_.width, options_.height, 0);
        return true;
    }
    Log::Info("[App] OpenGL " + context_->version() + " on " + context_->renderer() +
              (window ? ", in a window" : ", offscreen"));
    const int width = context_->DrawableWidth(), height = context_->DrawableHeight();
    render.SetScreenSize(width, height);
    render.AttachDevice(device_.get());
    if (!window) {
        input.events().ScreenSize(width, height, 0);
        return true;
    }
    auto source = std::make_unique<SdlInputSource>(context_->window());
    source->on_quit = [this] { engine_->RequestQuit(); };
    source->on_focus = [this](bool focused) { engine_->SetFocus(focused); };
    source->on_resize = [this](int w, int h) { Resized(w, h); };
    source->on_drop = [this](const std::string& path) {
        engine_->GetService<GalleryService>().FileDropped(path);
    };
    sdl_source_ = source.get();
    input.SetSource(std::move(source));
    return true;
}

void Application::Resized(int width, int height) {
    if (engine_)
        engine_->GetService<RenderSystem>().SetScreenSize(width, height);
}

void Application::CloseScreen() {
    if (engine_) {
        if (auto* render = engine_->FindService<RenderSystem>())
            render->AttachDevice(nullptr);
        // The window's input source goes with the window.
        if (auto* input = engine_->FindService<InputSystem>();
            input && sdl_source_ && input->source() == sdl_source_)
            input->SetSource(nullptr);
        sdl_source_ = nullptr;
    }
    // GL calls act on the current context, so the device is released with its own one current, and
    // before that context goes.
    if (context_)
        context_->MakeCurrent();
    device_.reset();
    context_.reset();
}

int Application::Run() {
    if (!engine_)
        return 1;
    const bool window = !options_.headless;
    int frames = 0;
    // The limits count from the start scene's arrival.
    int counted_frames = 0;
    double elapsed = 0;
    bool screenshot_written = options_.screenshot.empty();
    auto last = Clock::now();
    FrameLimiter limiter;
    auto& render = engine_->GetService<RenderSystem>();
    const auto& input = engine_->GetService<InputSystem>();
    auto limit_reached = [&] {
        return (options_.max_frames >= 0 && counted_frames >= options_.max_frames) ||
               (options_.max_seconds >= 0 && elapsed >= options_.max_seconds);
    };
    auto answer_signal = [&] {
        if (const int signal = QuitSignals::Received(); signal != 0 && !engine_->QuitRequested()) {
            Log::Info(std::string("[App] ") + QuitSignals::Name(signal) + " received; quitting");
            engine_->RequestQuit();
        }
    };
    while (!engine_->QuitRequested() && !limit_reached()) {
        float dt = options_.headless_frame_time;
        if (window) {
            const auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        if (device_)
            ClearScreen();
        render.screen_dpi = input.ScreenDpi();
        engine_->Frame(dt);
        ++frames;
        switch (start_watch_->state()) {
            case StartSceneWatch::State::Waiting:
                break;
            case StartSceneWatch::State::Failed:
                StartSceneFailed();
                Log::Info("[App] Stopped after " + std::to_string(frames) + " frames");
                return 1;
            default:
                ++counted_frames;
                elapsed += dt;
        }
        answer_signal();
        const bool last_frame = engine_->QuitRequested() || limit_reached();
        // Read before the buffers swap: afterwards the back buffer is undefined. The last frame
        // is not swapped, so it can still be read after Run.
        if (!requested_screenshot_.empty())
            SaveScreenshot(std::exchange(requested_screenshot_, {}));
        if (last_frame && !options_.screenshot.empty())
            screenshot_written = SaveScreenshot(options_.screenshot);
        if (last_frame)
            break;
        if (context_)
            context_->SwapBuffers();
        if (!window)
            continue;
        // Vsync paces the swap; a target frame rate paces below it.
        limiter.AfterFrame(engine_->time().target_frame_rate);
        // A minimised window doesn't swap at the screen's pace.
        if (SDL_GetWindowFlags(context_->window()) & SDL_WINDOW_MINIMIZED)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Log::Info("[App] Stopped after " + std::to_string(frames) + " frames");
    if (!screenshot_written) {
        if (frames == 0)
            Log::Error("[App] No frame was drawn, so no screenshot was written");
        return 1;
    }
    return 0;
}

// Only notes the wish. Run carries it out after the next engine frame it finishes, and a second
// request before then replaces the first.
void Application::RequestScreenshot(std::filesystem::path file) {
    requested_screenshot_ = std::move(file);
}

bool Application::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    std::string local;
    // Lets fail write its reason without asking whether the caller wants it.
    if (!error)
        error = &local;
    auto fail = [&](std::string why) {
        *error = std::move(why);
        Log::Error("[App] Screenshot " + file.string() + ": " + *error);
        return false;
    };
    if (!engine_ || !device_)
        return fail("nothing is drawn without a graphics device");
    if (file.empty())
        return fail("no file name");
    auto& render = engine_->GetService<RenderSystem>();
    const RectInt whole = render.TargetRect(nullptr);
    std::vector<uint8_t> rgba;
    if (!render.ReadTarget(nullptr, whole, &rgba))
        return fail("the screen could not be read");
    // The screen's alpha means nothing to a picture viewer.
    const size_t pixels = static_cast<size_t>(whole.width) * whole.height;
    std::vector<uint8_t> rgb(pixels * 3);
    // Copies three bytes of every four: pixel 2 goes from bytes 8 to 10 of rgba to bytes 6 to 8 of
    // rgb.
    for (size_t i = 0; i < pixels; ++i)
        for (size_t k = 0; k < 3; ++k)
            rgb[i * 3 + k] = rgba[i * 4 + k];
    std::string why;
    const std::vector<uint8_t> png =
        ImageCodec::EncodePng(whole.width, whole.height, 3, rgb.data(), &why);
    if (png.empty())
        return fail("PNG encoding failed: " + why);
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent folder, so there is nothing to create.
    if (!folder.empty() && !EnsureFolder(folder, &why))
        return fail(why);
    if (!WriteFileAtomic(
            file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &why))
        return fail(why);
    Log::Info("[App] Screenshot written to " + file.string());
    return true;
}

}  // namespace engine
