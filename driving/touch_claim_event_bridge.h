#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/event_data.h"

namespace game {

// Handlers bound to event triggers of controls: claim and release the pointer of the event on
// the touch claim registry. Events that are not pointer events, and calls while the
// application quits, do nothing.
class TouchClaimEventBridge : public engine::Component {
  public:
    void ClaimFromEvent(engine::BaseEventData* data);
    void ReleaseFromEvent(engine::BaseEventData* data);

    void Awake() override;

    static void Fields(engine::TypeBuilder<TouchClaimEventBridge>& t);
};

}  // namespace game
