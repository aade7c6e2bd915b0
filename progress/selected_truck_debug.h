#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "progress/truck_database.h"

namespace game {

// Logs the stored truck selection whenever it is enabled.
class SelectedTruckDebug : public engine::Component {
  public:
    engine::Ref<TruckDatabase> db;

    void OnEnable() override;

    static void Fields(engine::TypeBuilder<SelectedTruckDebug>& t);
};

}  // namespace game
