#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/data/asset_database.h"
#include "platform/data/scene_loader.h"
#include "platform/scene/engine.h"

namespace engine {

struct TestEngineOptions {
    // Empty: DefaultAssetsRoot().
    std::filesystem::path assets_root;
    // Empty: the default project settings. A relative path is taken under the assets root.
    std::filesystem::path project_file;
    // Empty: preferences in memory. Otherwise the preference file, as the game keeps it.
    std::filesystem::path prefs_file = {};
};

// An engine for tests: in-memory preferences, the JSON scene loader and an asset database on the
// assets folder. It and its database are current for its lifetime.
class TestEngine {
  public:
    TestEngine();
    explicit TestEngine(TestEngineOptions options);
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    Engine& engine() { return *engine_; }
    World& world() { return engine_->world(); }
    AssetDatabase& assets() { return *assets_; }
    JsonSceneLoader& loader() { return *loader_; }
    ProjectSettings& project() { return engine_->project(); }
    const std::filesystem::path& AssetsRoot() const { return root_; }

    // Runs frames of dt seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    // Runs frames of dt until at least `seconds` have passed.
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f);
    // Runs frames until `done` holds, for up to `limit` of real time; whether it came to hold.
    bool StepUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool LoadScene(const std::string& name);

    // $TRUCKGAME_ASSETS, else the source tree's assets folder.
    static std::filesystem::path DefaultAssetsRoot();

  private:
    std::filesystem::path root_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<JsonSceneLoader> loader_;
    std::unique_ptr<Engine> engine_;
    AssetDatabase* previous_assets_ = nullptr;
};

// Calls `frame` until `done` holds, for up to `limit` of real time; whether it came to hold. Work
// on worker threads and in the driver goes at its own pace, not a frame count's.
bool RunFramesUntil(const std::function<bool()>& done, const std::function<void()>& frame,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace engine
