/*
 * Holds the parts of Event that need no template arguments.
 */
#include "platform/core/event.h"

namespace engine::event_detail {

void ReportListenerError(const char* what) {
    Log::Error(std::string("Exception in event listener: ") + what);
}

ListenerId NextListenerId() {
    // Shared by all event types; 0 is never handed out.
    static ListenerId next = 1;
    return next++;
}

}  // namespace engine::event_detail
