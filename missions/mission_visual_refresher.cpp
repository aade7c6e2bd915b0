#include "missions/mission_visual_refresher.h"

#include "missions/mission_manager.h"
#include "missions/mission_trigger.h"
#include "platform/data/type_registry.h"
#include "platform/scene/world.h"

namespace game {

void MissionVisualRefresher::Fields(engine::TypeBuilder<MissionVisualRefresher>& t) {
    t.Field("refreshOnStart", &MissionVisualRefresher::refreshOnStart);
    t.Method("Refresh", &MissionVisualRefresher::Refresh);
}

ENGINE_REGISTER_COMPONENT(MissionVisualRefresher);

void MissionVisualRefresher::OnEnable() {
    if (refreshOnStart)
        Refresh();
}

void MissionVisualRefresher::Refresh() {
    // Null when there is no manager; the zones are then given null.
    MissionManager* manager = MissionManager::Instance();
    for (MissionTrigger* zone : engine::FindObjectsOfType<MissionTrigger>(true)) {
        // These zones keep whatever marker state they have.
        if (!zone->visualRoot || !zone->autoControlVisuals)
            continue;
        zone->ApplyMarkerRule(manager, false);
    }
}

}  // namespace game
