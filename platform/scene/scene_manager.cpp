#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/core/strings.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/world.h"

namespace engine {

namespace {
// Not owned: whoever installs a system must install another, or null, before destroying it.
SceneSystem* current_system = nullptr;
}

SceneSystem* SceneSystem::Current() {
    return current_system;
}
void SceneSystem::SetCurrent(SceneSystem* s) {
    current_system = s;
}

SceneSystem::SceneSystem(World& world, const ProjectSettings& project)
    : world_(world), project_(project) {}

const Scene& SceneSystem::ActiveScene() const {
    return const_cast<World&>(world_).ActiveScene();
}

int SceneSystem::BuildIndexOrLog(const std::string& name) const {
    if (!loader_) {
        Log::Error("Scene '" + name + "' couldn't be loaded: no scene loader is set");
        return -1;
    }
    // The loader is checked before the name, so a missing loader is the reported cause even for an
    // unlisted scene.
    const int index = project_.SceneIndex(name);
    if (index < 0) {
        const std::string where = project_.file.empty() ? "the project settings" : project_.file;
        Log::Error("Scene '" + name + "' couldn't be loaded: it is not listed in " + where +
                   " (its scenes: " +
                   (project_.scenes.empty() ? "none" : strings::Join(project_.scenes, ", ")) + ")");
    }
    return index;
}

bool SceneSystem::LoadScene(const std::string& name) {
    const int index = BuildIndexOrLog(name);
    if (index < 0)
        return false;
    std::string error;
    // Prepare comes before Activate, so a scene that can't be read leaves the current one in
    // place.
    auto prepared = loader_->Prepare(name, &error);
    if (!prepared) {
        Log::Error("Scene '" + name + "' couldn't be loaded: " + error);
        return false;
    }
    return Activate(name, index, *prepared);
}

bool SceneSystem::LoadScene(int build_index) {
    const std::string* name = project_.SceneName(build_index);
    if (!name) {
        Log::Error("Scene with build index " + std::to_string(build_index) +
                   " couldn't be loaded because it is out of range");
        return false;
    }
    return LoadScene(*name);
}

bool SceneSystem::Activate(const std::string& name, int build_index, PreparedScene& prepared) {
    world_.ReplaceActiveScene(name, build_index);
    std::vector<GameObject*> created;
    std::string error;
    // Build runs no callbacks; RunCreation does so afterwards, when the fields and references of
    // the whole scene are set. A failed build is not rolled back: the objects it did create still
    // go through creation, and the caller gets false.
    bool ok = loader_->Build(prepared, world_, &created, &error);
    if (!ok)
        Log::Error("Scene '" + name + "' loaded with errors: " + error);
    world_.RunCreation(created);
    return ok;
}

std::shared_ptr<SceneLoadOperation> SceneSystem::StartAsync(const std::string& name,
                                                            int build_index) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = name;
    op->build_index_ = build_index;
    // The queue shares ownership with the caller, so the load goes on even if the caller drops the
    // returned pointer.
    pending_.push_back(op);
    return op;
}

std::shared_ptr<SceneLoadOperation> SceneSystem::LoadSceneAsync(const std::string& name) {
    const int index = BuildIndexOrLog(name);
    if (index < 0)
        return nullptr;
    return StartAsync(name, index);
}

std::shared_ptr<SceneLoadOperation> SceneSystem::LoadSceneAsync(int build_index) {
    const std::string* name = project_.SceneName(build_index);
    if (!name) {
        Log::Error("Scene with build index " + std::to_string(build_index) +
                   " couldn't be loaded because it is out of range");
        return nullptr;
    }
    // No loader is needed yet; ProcessPending looks for it when it prepares the scene.
    return StartAsync(*name, build_index);
}

void SceneSystem::ProcessPending() {
    // Loads finish in the order they were asked for; one that is held keeps later ones waiting.
    while (!pending_.empty()) {
        // This copy keeps the operation alive after it is erased from the queue below.
        auto op = pending_.front();
        if (!op->prepared_ && !op->failed_) {
            // The scene is read in the last frame of its preparation.
            if (++op->frames_ < preparation_frames_) {
                // With 3 preparation frames the first call reports 0.3 and the second 0.6; the
                // third reads the scene and reports 0.9.
                op->SetProgress(0.9f * static_cast<float>(op->frames_) /
                                static_cast<float>(preparation_frames_));
                return;
            }
            std::string error;
            op->prepared_ = loader_ ? loader_->Prepare(op->name_, &error) : nullptr;
            if (!op->prepared_) {
                // Remembered so that the next call finishes the operation instead of preparing it
                // again.
                op->failed_ = true;
                Log::Error("Scene '" + op->name_ + "' couldn't be loaded: " + error);
            }
            op->SetProgress(0.9f);
            return;  // activation comes in a later frame at the earliest
        }
        if (op->failed_) {
            pending_.erase(pending_.begin());
            // A failed load is marked done as well, even with activation held, so code waiting on
            // it can go on. The loop then starts the next load in this same call.
            op->SetDone();
            continue;
        }
        if (!op->allowSceneActivation)
            return;
        // Taken off the queue first, because Activate runs creation callbacks and those may queue
        // further loads.
        pending_.erase(pending_.begin());
        Activate(op->name_, op->build_index_, *op->prepared_);
        // The caller may hold the operation for long, so the prepared data is let go here. SetDone
        // comes last: by then the scene is built and its creation has run.
        op->prepared_.reset();
        op->SetDone();
    }
}

namespace SceneManager {
bool LoadScene(const std::string& name) {
    return current_system && current_system->LoadScene(name);
}
bool LoadScene(int build_index) {
    return current_system && current_system->LoadScene(build_index);
}
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name) {
    return current_system ? current_system->LoadSceneAsync(name) : nullptr;
}
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int build_index) {
    return current_system ? current_system->LoadSceneAsync(build_index) : nullptr;
}
const Scene* GetActiveScene() {
    return current_system ? &current_system->ActiveScene() : nullptr;
}
int sceneCountInBuildSettings() {
    auto* e = current_system;
    return e ? static_cast<int>(e->project().scenes.size()) : 0;
}
}  // namespace SceneManager

}  // namespace engine
