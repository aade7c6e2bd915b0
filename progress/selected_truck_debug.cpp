#include "progress/selected_truck_debug.h"

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "progress/selected_truck_store.h"

namespace game {

void SelectedTruckDebug::Fields(engine::TypeBuilder<SelectedTruckDebug>& t) {
    t.Field("db", &SelectedTruckDebug::db);
}
ENGINE_REGISTER_COMPONENT(SelectedTruckDebug);

void SelectedTruckDebug::OnEnable() {
    const TruckDatabase* catalogue = db.get();
    const int index = SelectedTruckStore::LoadIndex(catalogue, 0);
    const std::string id = SelectedTruckStore::LoadId();
    const int count = catalogue ? catalogue->Count() : 0;
    engine::Log::Info(engine::Format(
        "[SelectedTruckDebug] Loaded -> ID='{0}', INDEX={1}, DBCount={2}", id, index, count));
}

}  // namespace game
