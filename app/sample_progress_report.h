#pragma once

#include "garage/truck_database.h"
#include "platform/core/ref.h"
#include "platform/data/type_registry.h"
#include "platform/scene/component.h"

namespace game {

// The sample scene's report: reads the catalogue and the player's progress at start, then notes
// every `interval` seconds of game time that frames are running.
class SampleProgressReport : public engine::Component {
  public:
    engine::Ref<TruckDatabase> database;
    float interval = 1.0f;

    void Start() override;

    static void Fields(engine::TypeBuilder<SampleProgressReport>& t);

  private:
    engine::Routine Heartbeat();
};

}  // namespace game
