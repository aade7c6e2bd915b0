/*
 * Passes the pointer id of a UI event on to the claim registry. Both handlers first turn away
 * events without a pointer and a quitting application, and only then ask for the registry, because
 * asking makes one when there is none.
 */
#include "driving/touch_claim_event_bridge.h"

#include "driving/touch_claim_registry.h"
#include "platform/data/type_registry.h"

namespace game {

void TouchClaimEventBridge::Fields(engine::TypeBuilder<TouchClaimEventBridge>& t) {
    t.Method("ClaimFromEvent", &TouchClaimEventBridge::ClaimFromEvent);
    t.Method("ReleaseFromEvent", &TouchClaimEventBridge::ReleaseFromEvent);
}
ENGINE_REGISTER_COMPONENT(TouchClaimEventBridge);

namespace {
engine::PointerEventData* PointerOf(engine::BaseEventData* data) {
    return data ? data->AsPointer() : nullptr;
}
}  // namespace

void TouchClaimEventBridge::Awake() {
    TouchClaimRegistry::ApplicationQuitting();  // starts watching for the shutdown
}

void TouchClaimEventBridge::ClaimFromEvent(engine::BaseEventData* data) {
    engine::PointerEventData* pointer = PointerOf(data);
    if (!pointer || TouchClaimRegistry::ApplicationQuitting())
        return;
    // Still tested after the quitting check, since there may be no world to make a registry in.
    if (TouchClaimRegistry* registry = TouchClaimRegistry::Instance())
        registry->Claim(pointer->pointerId);
}

void TouchClaimEventBridge::ReleaseFromEvent(engine::BaseEventData* data) {
    engine::PointerEventData* pointer = PointerOf(data);
    if (!pointer || TouchClaimRegistry::ApplicationQuitting())
        return;
    // A registry made by this call is empty, and releasing an unclaimed id changes nothing.
    if (TouchClaimRegistry* registry = TouchClaimRegistry::Instance())
        registry->Release(pointer->pointerId);
}

}  // namespace game
