/*
 * Pointer events on the controls end up in one static count and one static set of pointer ids. A
 * press and a drag each add one, so a dragged finger holds two until its end-drag and its release.
 */
#include "driving/ui_input_locker.h"

#include "platform/data/type_registry.h"

namespace game {

int UIInputLocker::_lockCount = 0;
std::set<int> UIInputLocker::_activeTouchIds;

void UIInputLocker::Fields(engine::TypeBuilder<UIInputLocker>&) {}
ENGINE_REGISTER_COMPONENT(UIInputLocker);

void UIInputLocker::Lock(const engine::PointerEventData* eventData) {
    ++_lockCount;
    if (eventData)
        _activeTouchIds.insert(eventData->pointerId);
}

void UIInputLocker::Unlock(const engine::PointerEventData* eventData) {
    // A release can come after Clear has zeroed the count, so it stops at zero; a negative count
    // would hide the next press from AnyActive.
    if (_lockCount > 0)
        --_lockCount;
    if (eventData)
        _activeTouchIds.erase(eventData->pointerId);
}

void UIInputLocker::Clear() {
    _lockCount = 0;
    _activeTouchIds.clear();
}

void UIInputLocker::OnPointerDown(engine::PointerEventData& eventData) {
    Lock(&eventData);
}
void UIInputLocker::OnBeginDrag(engine::PointerEventData& eventData) {
    Lock(&eventData);
}
void UIInputLocker::OnPointerUp(engine::PointerEventData& eventData) {
    Unlock(&eventData);
}
void UIInputLocker::OnEndDrag(engine::PointerEventData& eventData) {
    Unlock(&eventData);
}
void UIInputLocker::OnDrag(engine::PointerEventData& /*eventData*/) {}

void UIInputLocker::OnDisable() {
    Clear();
}
void UIInputLocker::OnDestroy() {
    Clear();
}

}  // namespace game
