#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Applies the marker rule to every mission zone of the loaded scenes when it is enabled.
class MissionVisualRefresher : public engine::Component {
  public:
    bool refreshOnStart = true;

    // Every zone with a marker and automatic markers, inactive ones included; no log lines.
    void Refresh();

    void OnEnable() override;

    static void Fields(engine::TypeBuilder<MissionVisualRefresher>& t);
};

}  // namespace game
