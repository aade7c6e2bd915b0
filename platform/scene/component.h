#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/scene/routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

// Bit per callback that a component turned out not to override; its frame lists skip it.
enum CallbackBit : uint8_t { kUpdateBit = 1, kLateUpdateBit = 2, kFixedUpdateBit = 4 };

// Behaviour attached to a game object. The engine calls the lifecycle hooks at the moments of
// the engine contract; every call is isolated, so an exception is logged and the frame goes on.
class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return game_object_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    // Runs OnEnable / OnDisable at once when the object is active.
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Physics contacts, raised by the physics layer after each step.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    // Per-frame calls run in ascending order of this number, then in listing order.
    virtual int ExecutionOrder() const { return 0; }
    // Components that cannot be switched off (the transform) say so.
    virtual bool IsBehaviour() const { return true; }
    // Types that an object may hold once at most say so: a second one is refused when added.
    virtual bool OnePerObject() const { return false; }

    std::string TypeName() const override;
    // "Type on 'object'" for logs.
    std::string Label() const;

    // Components on the same object and around it.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool include_inactive = false) const;
    template <class T>
    T* GetComponentInParent(bool include_inactive = false) const;

    // Routines: refused with an error when the object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Calls fn after `seconds` of game time, whether the component is enabled or not; the call
    // dies with the component.
    void Invoke(std::function<void()> fn, float seconds);
    void CancelInvokes();

    // Engine bookkeeping.
    bool started() const { return started_; }
    uint64_t sequence() const { return sequence_; }

  private:
    friend class GameObject;
    friend class World;

    GameObject* game_object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool running_ = false;  // OnEnable ran and OnDisable has not
    bool destroying_ = false;
    bool start_pending_ = false;
    uint8_t unused_callbacks_ = 0;
    uint32_t list_generation_ = 0;
    uint64_t sequence_ = 0;
};

}  // namespace engine
