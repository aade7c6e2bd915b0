#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Gives its object's first material a fixed drawing order, on the renderer's own copy so the
// other users of the shared material keep theirs. Applied once, before the first frame.
class ForceRenderQueue : public engine::Component {
  public:
    // Lower draws first; 2010 comes right after the opaque geometry (2000).
    int renderQueue = 2010;

    void Start() override;

    static void Fields(engine::TypeBuilder<ForceRenderQueue>& t);
};

}  // namespace game
