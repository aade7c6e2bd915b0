#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Starts the advert service once per run and then lives across scene loads; later copies in
// other scenes stay inert and die with their scenes.
class AdsInitializer : public engine::Component {
  public:
    // Set once the first initialiser has asked the service to start.
    static bool initialized;

    void Awake() override;

    // A new run in the same process (tests).
    static void ResetForTesting() { initialized = false; }

    static void Fields(engine::TypeBuilder<AdsInitializer>& t);
};

}  // namespace game
