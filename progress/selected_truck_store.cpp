#include "progress/selected_truck_store.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "progress/truck_database.h"

namespace game {

void SelectedTruckStore::Save(std::string_view truckId, int index) {
    if (!truckId.empty())
        engine::Prefs::SetString(KEY_ID, truckId);
    engine::Prefs::SetInt(KEY_INDEX, std::max(0, index));
    engine::Prefs::Save();
    engine::Log::Info(
        engine::Format("[SelectedTruckStore] Saved -> ID='{0}', INDEX={1}", truckId, index));
}

std::string SelectedTruckStore::LoadId() {
    return engine::Prefs::GetString(KEY_ID, "");
}

int SelectedTruckStore::LoadIndex(const TruckDatabase* db, int fallbackIndex) {
    if (!db || db->Count() == 0)
        return 0;

    const std::string id = LoadId();
    if (!id.empty()) {
        const int i = db->IndexOfId(id);
        if (i >= 0) {
            engine::Log::Info(
                engine::Format("[SelectedTruckStore] Load: matched by ID '{0}' -> idx {1}", id, i));
            return i;
        }
    }

    const int stored = engine::Prefs::GetInt(KEY_INDEX, -1);
    if (stored >= 0 && stored < db->Count()) {
        engine::Log::Info(
            engine::Format("[SelectedTruckStore] Load: fallback stored INDEX {0}", stored));
        return stored;
    }

    const int index = db->ClampIndex(fallbackIndex);
    engine::Log::Info(engine::Format("[SelectedTruckStore] Load: fallback DEFAULT {0}", index));
    return index;
}

}  // namespace game
