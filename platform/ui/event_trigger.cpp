/*
 * Sends each pointer event to the entries bound to its type, in list order, and describes the
 * entry and trigger fields to the type registry.
 */
#include "platform/ui/event_trigger.h"

#include "platform/data/type_registry.h"

namespace engine {

void EventTrigger::Entry::Fields(TypeBuilder<Entry>& t) {
    t.Field("eventID", &Entry::eventID);
    t.Field("callback", &Entry::callback);
}

ENGINE_REGISTER_RECORD(EventTrigger::Entry, "EventTrigger.Entry");

void EventTrigger::Raise(EventTriggerType type, BaseEventData& data) {
    // By index: a listener may add entries.
    for (size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i].eventID == type) {
            // A copy is invoked because a listener that adds entries may reallocate the vector
            // while its own callback runs.
            Event<BaseEventData*> callback = triggers[i].callback;
            callback.Invoke(&data);
        }
}

void EventTrigger::Fields(TypeBuilder<EventTrigger>& t) {
    t.Field("triggers", &EventTrigger::triggers);
}

ENGINE_REGISTER_COMPONENT(EventTrigger);

}  // namespace engine
