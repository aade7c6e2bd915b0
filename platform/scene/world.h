#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"

namespace engine {

struct TimeState;
class RoutineScheduler;
class ProjectSettings;

// A loaded scene: its objects in listing order.
struct Scene {
    std::string name;
    int build_index = -1;
    std::vector<GameObject*> objects;
    bool IsValid() const { return !name.empty(); }
};

// Owns every game object and component of one engine and runs their lifecycle.
class World {
  public:
    World(TimeState& time, RoutineScheduler& routines, const ProjectSettings& project);
    ~World();

    // New root object in the active scene.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Creates an object without running any callback; the loader runs them with Activate.
    GameObject* CreateDormant(std::string name, Transform* parent, bool active_self);
    // Runs Awake then OnEnable, object by object, for those of `objects` active in the hierarchy.
    void RunCreation(const std::vector<GameObject*>& objects);

    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Keeps a root object (and its subtree) across scene loads.
    void DontDestroyOnLoad(GameObject* object);

    Scene& ActiveScene() { return *active_scene_; }
    Scene& KeptScene() { return kept_scene_; }
    // Destroys every object of the active scene, then makes a new empty one.
    Scene& ReplaceActiveScene(std::string name, int build_index);

    // Searches in listing order: kept objects first, then the active scene.
    template <class T>
    T* FindFirst(bool include_inactive) const;
    template <class T>
    std::vector<T*> FindAll(bool include_inactive) const;
    GameObject* FindWithTag(std::string_view tag) const;
    GameObject* FindByName(std::string_view name) const;
    std::vector<GameObject*> LiveObjects() const;

    // For layers that call components outside the frame lists (contacts, pointer events): true
    // when the component is enabled on an active object; runs its Start first if still due.
    bool EnsureStarted(Component* c);

    // Frame phases, called by the engine.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunDelayedCalls();
    void SendFocus(bool focused);
    void SendApplicationQuit();
    void FreeDestroyed();
    void DestroyAll();

    // Called before an object leaves the active hierarchy (the UI releases presses here).
    void AddDeactivationHook(std::function<void(GameObject&)> hook) {
        deactivation_hooks_.push_back(std::move(hook));
    }

    const ProjectSettings& project() const { return project_; }
    TimeState& time() { return time_; }
    RoutineScheduler& routines() { return routines_; }
    size_t ObjectCount() const;

    // Runs fn as a component callback: exceptions are logged with the component's label.
    static void Guard(Component* c, const char* what, const std::function<void()>& fn);

    static World* Current();
    static void SetCurrent(World* world);

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    std::array<const Scene*, 2> scenes() const { return {&kept_scene_, active_scene_.get()}; }

    struct Entry {
        Component* component;
        uint32_t generation;
        int order;
        uint64_t sequence;
    };
    struct DelayedCall {
        Component* owner;
        std::shared_ptr<LifeBlock> life;
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    struct CallbackList {
        explicit CallbackList(uint8_t b) : bit(b) {}
        uint8_t bit;
        std::vector<Entry> entries;
        std::vector<Entry> added;
        bool dirty = false;
    };

    void Register(GameObject* object, Transform* parent);
    void AttachComponent(GameObject* object, Component* component);
    void SetActiveInternal(GameObject* object, bool value);
    void Propagate(GameObject* object, bool parent_active);
    void AwakeComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void ComponentEnabledChanged(Component* c, bool value);
    void AddToLists(Component* c);
    template <void (Component::*Method)()>
    void RunList(CallbackList& list, const char* what);
    void MergeAdded(CallbackList& list);
    void CompactList(CallbackList& list);
    void RemoveFromScene(GameObject* object);
    void DestroyInternal(GameObject* object);

    TimeState& time_;
    RoutineScheduler& routines_;
    const ProjectSettings& project_;
    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> component_graveyard_;
    Scene kept_scene_;
    std::unique_ptr<Scene> active_scene_;
    std::vector<std::unique_ptr<Scene>> old_scenes_;
    CallbackList update_{kUpdateBit};
    CallbackList late_update_{kLateUpdateBit};
    CallbackList fixed_update_{kFixedUpdateBit};
    std::vector<Entry> pending_start_;
    std::vector<DelayedCall> delayed_;
    std::vector<std::function<void(GameObject&)>> deactivation_hooks_;
    uint64_t next_sequence_ = 1;
    uint64_t next_delayed_order_ = 1;
    bool has_destroyed_ = false;
};

template <class T>
T* World::FindFirst(bool include_inactive) const {
    for (const Scene* scene : scenes()) {
        for (GameObject* go : scene->objects) {
            if (go->destroying() || (!include_inactive && !go->ActiveInHierarchy()))
                continue;
            if (T* t = go->GetComponent<T>())
                return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindAll(bool include_inactive) const {
    std::vector<T*> out;
    for (const Scene* scene : scenes()) {
        for (GameObject* go : scene->objects) {
            if (go->destroying() || (!include_inactive && !go->ActiveInHierarchy()))
                continue;
            for (T* t : go->GetComponents<T>())
                out.push_back(t);
        }
    }
    return out;
}

// Static searches and object operations on the current world.
template <class T>
T* FindFirstObjectOfType(bool include_inactive = false) {
    World* w = World::Current();
    return w ? w->FindFirst<T>(include_inactive) : nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool include_inactive = false) {
    World* w = World::Current();
    return w ? w->FindAll<T>(include_inactive) : std::vector<T*>{};
}
GameObject* FindWithTag(std::string_view tag);
void Destroy(GameObject* object);
void Destroy(Component* component);
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
