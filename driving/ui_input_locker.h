#pragma once

#include <set>

#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_handlers.h"

namespace game {

// Sits on user-interface controls and keeps one count, shared by every locker, of the presses
// and drags in progress on them. The photo camera ignores its gestures while AnyActive. Any
// locker that is disabled or destroyed clears the count, whatever the others hold.
class UIInputLocker : public engine::Component,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IBeginDragHandler,
                      public engine::IEndDragHandler,
                      public engine::IDragHandler {
  public:
    static bool AnyActive() { return _lockCount > 0; }

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    // Does nothing: it makes the control a drag target, so begin-drag and end-drag come.
    void OnDrag(engine::PointerEventData& eventData) override;

    void OnDisable() override;
    void OnDestroy() override;

    static int lockCount() { return _lockCount; }
    static const std::set<int>& activeTouchIds() { return _activeTouchIds; }
    // Tests only: back to the state of a fresh run.
    static void ResetForTesting() { Clear(); }

    static void Fields(engine::TypeBuilder<UIInputLocker>& t);

  private:
    static void Lock(const engine::PointerEventData* eventData);
    static void Unlock(const engine::PointerEventData* eventData);
    static void Clear();

    static int _lockCount;
    static std::set<int> _activeTouchIds;
};

}  // namespace game
