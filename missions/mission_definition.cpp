#include "missions/mission_definition.h"

#include "platform/data/type_registry.h"

namespace game {

void MissionDefinition::Fields(engine::TypeBuilder<MissionDefinition>& t) {
    t.Field("missionId", &MissionDefinition::missionId);
    t.Field("title", &MissionDefinition::title);
    t.Field("description", &MissionDefinition::description);
    t.Field("cargoPrefab", &MissionDefinition::cargoPrefab);
    t.Field("rewardCash", &MissionDefinition::rewardCash);
    t.Field("requireTruckToHaveAnchor", &MissionDefinition::requireTruckToHaveAnchor);
    t.Field("destroyCargoOnComplete", &MissionDefinition::destroyCargoOnComplete);
}

ENGINE_REGISTER_ASSET(MissionDefinition);

}  // namespace game
