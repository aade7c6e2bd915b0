#include "progress/truck_database.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/strings.h"
#include "platform/data/type_registry.h"

namespace game {

void TruckDatabase::Entry::Fields(engine::TypeBuilder<Entry>& t) {
    t.Field("id", &Entry::id);
    t.Field("displayName", &Entry::displayName);
    t.Field("icon", &Entry::icon);
    t.Field("garagePrefab", &Entry::garagePrefab);
    t.Field("gameplayPrefab", &Entry::gameplayPrefab);
    t.Field("price", &Entry::price);
    t.Field("unlockedByDefault", &Entry::unlockedByDefault);
}
ENGINE_REGISTER_RECORD(TruckDatabase::Entry, "TruckDatabase.Entry");

void TruckDatabase::Fields(engine::TypeBuilder<TruckDatabase>& t) {
    t.Field("trucks", &TruckDatabase::trucks);
}
ENGINE_REGISTER_ASSET(TruckDatabase);

int TruckDatabase::Count() const {
    return static_cast<int>(std::min<size_t>(trucks.size(), static_cast<size_t>(INT_MAX)));
}

int TruckDatabase::ClampIndex(int index) const {
    const int count = Count();
    if (count == 0)
        return 0;
    return std::clamp(index, 0, count - 1);
}

const TruckDatabase::Entry* TruckDatabase::GetByIndex(int index) const {
    if (Count() == 0)
        return nullptr;
    const auto& row = trucks[static_cast<size_t>(ClampIndex(index))];
    return row ? &*row : nullptr;
}

int TruckDatabase::IndexOfId(std::string_view id) const {
    if (id.empty())
        return -1;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const auto& row = trucks[static_cast<size_t>(i)];
        if (row && row->id == id)
            return i;
    }
    return -1;
}

const TruckDatabase::Entry* TruckDatabase::GetById(std::string_view id) const {
    const int index = IndexOfId(id);
    return index < 0 ? nullptr : &*trucks[static_cast<size_t>(index)];
}

bool TruckDatabase::Validate() const {
    bool clean = true;
    auto warn = [&](const std::string& text) {
        engine::Log::Warning(text);
        clean = false;
    };
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const auto& row = trucks[static_cast<size_t>(i)];
        if (!row)
            continue;
        const std::string& id = row->id;
        if (id.empty()) {
            warn(engine::Format("[TruckDatabase] Row {0} has an empty id", i));
            continue;
        }
        const int first = IndexOfId(id);
        if (first != i) {
            warn(engine::Format("[TruckDatabase] Row {0} repeats id '{1}' of row {2}", i, id,
                                first));
        }
        if (id.find(',') != std::string::npos) {
            warn(engine::Format(
                "[TruckDatabase] Row {0} id '{1}' contains ',' and cannot be stored as owned", i,
                id));
        }
        if (engine::strings::Trim(id) != id) {
            warn(engine::Format(
                "[TruckDatabase] Row {0} id '{1}' begins or ends with blanks and cannot be "
                "stored as owned",
                i, id));
        }
    }
    return clean;
}

void TruckDatabase::OnLoaded() {
    Validate();
}

}  // namespace game
