#include "driving/touch_claim_registry.h"

#include "platform/data/type_registry.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

namespace {
// Notes, per engine, that it has begun to shut down: the teardown disables and destroys every
// object, and a release bound to a pointer-up may ask for the registry after it is gone.
struct ShutdownWatch {
    explicit ShutdownWatch(engine::Engine& e) {
        e.shutdown.push_back([this] { shuttingDown = true; });
    }
    bool shuttingDown = false;
};
}  // namespace

engine::Ref<TouchClaimRegistry> TouchClaimRegistry::_inst;

void TouchClaimRegistry::Fields(engine::TypeBuilder<TouchClaimRegistry>& t) {
    t.Method("Claim", &TouchClaimRegistry::Claim);
    t.Method("Release", &TouchClaimRegistry::Release);
}
ENGINE_REGISTER_COMPONENT(TouchClaimRegistry);

bool TouchClaimRegistry::ApplicationQuitting() {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    if (!e)
        return true;
    // The watch is made at the first call, which the registry and the bridges make when created.
    return e->QuitRequested() || e->GetService<ShutdownWatch>().shuttingDown;
}

TouchClaimRegistry* TouchClaimRegistry::Instance() {
    if (TouchClaimRegistry* live = _inst.get())
        return live;
    engine::World* world = engine::World::Current();
    if (!world || ApplicationQuitting())
        return nullptr;
    engine::GameObject* go = world->CreateObject("[TouchClaimRegistry]");
    _inst = go->AddComponent<TouchClaimRegistry>();
    world->DontDestroyOnLoad(go);
    return _inst.get();
}

void TouchClaimRegistry::Awake() {
    ApplicationQuitting();  // starts watching for the shutdown
}

void TouchClaimRegistry::Claim(int fingerId) {
    _claimed.insert(fingerId);
}

void TouchClaimRegistry::Release(int fingerId) {
    _claimed.erase(fingerId);
}

bool TouchClaimRegistry::IsClaimed(int fingerId) const {
    return _claimed.count(fingerId) > 0;
}

void TouchClaimRegistry::OnDisable() {
    _claimed.clear();
}

}  // namespace game
