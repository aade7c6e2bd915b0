#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/async_operation.h"

namespace engine {

class World;
class ProjectSettings;
struct Scene;
class GameObject;

// A scene file read and checked, ready to be built into the world.
class PreparedScene {
  public:
    virtual ~PreparedScene() = default;
};

// Turns scene names into objects; the data layer provides it.
class SceneLoader {
  public:
    virtual ~SceneLoader() = default;
    virtual std::shared_ptr<PreparedScene> Prepare(const std::string& name, std::string* error) = 0;
    // Creates the scene's objects with their fields set and references resolved, and no
    // callback run; returns them in data order.
    virtual bool Build(PreparedScene& prepared, World& world, std::vector<GameObject*>* created,
                       std::string* error) = 0;
};

class SceneLoadOperation : public AsyncOperation {
  public:
    bool allowSceneActivation = true;

  private:
    friend class SceneSystem;
    std::string name_;
    int build_index_ = -1;
    std::shared_ptr<PreparedScene> prepared_;
    bool failed_ = false;
    int frames_ = 0;  // frames of preparation so far
};

// Loads scenes by name or build index, at once or across frames with held activation.
class SceneSystem {
  public:
    SceneSystem(World& world, const ProjectSettings& project);
    void SetLoader(SceneLoader* loader) { loader_ = loader; }
    SceneLoader* loader() const { return loader_; }

    bool LoadScene(const std::string& name);
    bool LoadScene(int build_index);
    // None when the scene is unknown (logged).
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int build_index);

    // Frame phase: prepares pending loads and activates those allowed.
    void ProcessPending();
    // Frames an asynchronous load spends preparing, its progress rising by 0.9 / frames each
    // (at least one); then it holds at 0.9 until its activation is allowed, and activates in a
    // later frame.
    void SetPreparationFrames(int frames) { preparation_frames_ = frames < 1 ? 1 : frames; }
    const Scene& ActiveScene() const;
    const ProjectSettings& project() const { return project_; }

    static SceneSystem* Current();
    static void SetCurrent(SceneSystem* s);

  private:
    // The scene's build index; -1, logged naming the project file and its scenes, when it can't
    // be loaded.
    int BuildIndexOrLog(const std::string& name) const;
    bool Activate(const std::string& name, int build_index, PreparedScene& prepared);
    std::shared_ptr<SceneLoadOperation> StartAsync(const std::string& name, int build_index);

    World& world_;
    const ProjectSettings& project_;
    SceneLoader* loader_ = nullptr;
    std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
    int preparation_frames_ = 1;
};

// Static scene loading on the current engine.
namespace SceneManager {
bool LoadScene(const std::string& name);
bool LoadScene(int build_index);
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int build_index);
const Scene* GetActiveScene();
int sceneCountInBuildSettings();
}  // namespace SceneManager

}  // namespace engine
