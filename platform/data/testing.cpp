#include "platform/data/testing.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"

namespace engine {

namespace {
// Test programs never leave the machine: no connectivity request, and the reachability flag
// pinned to a local network, unless the environment already says otherwise (a test that wants
// the network sets its own values).
[[maybe_unused]] const bool kNetworkPinned = [] {
    ::setenv("TRUCKGAME_CONNECTIVITY_URL", "off", 0);
    ::setenv("TRUCKGAME_REACHABILITY", "ReachableViaLocalNetwork", 0);
    return true;
}();
}  // namespace

std::filesystem::path TestEngine::DefaultAssetsRoot() {
    if (const char* env = std::getenv("TRUCKGAME_ASSETS"); env && *env)
        return env;
#ifdef TRUCKGAME_SOURCE_ASSETS
    return TRUCKGAME_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

TestEngine::TestEngine() : TestEngine(TestEngineOptions{}) {}

TestEngine::TestEngine(TestEngineOptions options)
    : root_(options.assets_root.empty() ? DefaultAssetsRoot() : options.assets_root) {
    EngineOptions engine_options;
    engine_options.prefs_file = options.prefs_file;
    if (!options.project_file.empty()) {
        const std::filesystem::path file = options.project_file.is_absolute()
                                               ? options.project_file
                                               : root_ / options.project_file;
        LoadProjectSettings(file, engine_options.project);
    }
    assets_ = std::make_unique<AssetDatabase>(root_);
    loader_ = std::make_unique<JsonSceneLoader>(root_);
    previous_assets_ = AssetDatabase::Current();
    AssetDatabase::SetCurrent(assets_.get());
    engine_ = std::make_unique<Engine>(std::move(engine_options));
    engine_->scenes().SetLoader(loader_.get());
}

TestEngine::~TestEngine() {
    // The world goes first: its components may still read assets while they are destroyed.
    engine_.reset();
    AssetDatabase::SetCurrent(previous_assets_);
}

void TestEngine::Step(int frames, float dt) {
    engine_->RunFrames(frames, dt);
}

void TestEngine::StepSeconds(float seconds, float dt) {
    if (!(dt > 0) || !std::isfinite(seconds))
        return;
    const int frames = static_cast<int>(std::ceil(seconds / dt - 1e-4f));
    engine_->RunFrames(frames, dt);
}

bool TestEngine::StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return RunFramesUntil(
        done, [this] { Step(); }, limit);
}

bool RunFramesUntil(const std::function<bool()>& done, const std::function<void()>& frame,
                    std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        frame();
    }
    return true;
}

bool TestEngine::LoadScene(const std::string& name) {
    return engine_->scenes().LoadScene(name);
}

}  // namespace engine
