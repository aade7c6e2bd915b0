#pragma once

#include <array>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_handlers.h"

namespace engine {

enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    BeginDrag = 13,
    EndDrag = 14,
};

template <>
struct EnumNames<EventTriggerType> {
    static constexpr std::array names = {
        std::pair{EventTriggerType::PointerEnter, "PointerEnter"},
        std::pair{EventTriggerType::PointerExit, "PointerExit"},
        std::pair{EventTriggerType::PointerDown, "PointerDown"},
        std::pair{EventTriggerType::PointerUp, "PointerUp"},
        std::pair{EventTriggerType::PointerClick, "PointerClick"},
        std::pair{EventTriggerType::Drag, "Drag"},
        std::pair{EventTriggerType::BeginDrag, "BeginDrag"},
        std::pair{EventTriggerType::EndDrag, "EndDrag"},
    };
};

// Pointer events of its object passed to handlers bound in scene data:
//   {"type": "EventTrigger", "fields": {"triggers": [
//       {"eventID": "PointerDown", "callback": [{"target": {"ref": "input"},
//                                                "method": "ThrottleDown"}]},
//       {"eventID": "PointerUp", "callback": [{"target": {"ref": "bridge"},
//                                              "method": "ReleaseFromEvent", "arg": "$event"}]}]}}
// A bound method takes nothing or a BaseEventData*. The trigger takes every pointer event, so
// its object is the press and drag target of what lies under it.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Event<BaseEventData*> callback;
        static void Fields(TypeBuilder<Entry>& t);
    };
    std::vector<Entry> triggers;

    void OnPointerEnter(PointerEventData& e) override { Raise(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Raise(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Raise(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Raise(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Raise(EventTriggerType::PointerClick, e); }
    void OnBeginDrag(PointerEventData& e) override { Raise(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Raise(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Raise(EventTriggerType::EndDrag, e); }

    static void Fields(TypeBuilder<EventTrigger>& t);

  private:
    void Raise(EventTriggerType type, BaseEventData& data);
};

}  // namespace engine
