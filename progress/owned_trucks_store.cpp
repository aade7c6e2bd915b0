#include "progress/owned_trucks_store.h"

#include <string>
#include <vector>

#include "platform/prefs/prefs.h"
#include "progress/truck_database.h"

namespace game {

std::optional<engine::OrderedStringSet> OwnedTrucksStore::_cache;

void OwnedTrucksStore::EnsureLoaded() {
    if (_cache)
        return;
    _cache.emplace();
    const std::string stored = engine::Prefs::GetString(KEY, "");
    if (stored.empty())
        return;
    for (const std::string& piece : engine::strings::Split(stored, ',')) {
        std::string id = engine::strings::Trim(piece);
        if (!id.empty())
            _cache->Add(std::move(id));
    }
}

bool OwnedTrucksStore::IsOwned(std::string_view id) {
    EnsureLoaded();
    return !id.empty() && _cache->Contains(id);
}

void OwnedTrucksStore::Unlock(std::string_view id) {
    EnsureLoaded();
    if (id.empty())
        return;
    if (_cache->Add(std::string(id)))
        Save();
}

void OwnedTrucksStore::EnsureDefaults(const TruckDatabase* db) {
    if (!db || db->Count() == 0)
        return;
    EnsureLoaded();

    bool changed = false;
    bool any_owned = false;
    for (const auto& row : db->trucks) {
        if (!row || row->id.empty())
            continue;
        if (row->unlockedByDefault && _cache->Add(row->id))
            changed = true;
        if (_cache->Contains(row->id))
            any_owned = true;
    }

    // Ids left from an older catalogue do not count: the player must own a truck that exists.
    const auto& first = db->trucks.front();
    if (!any_owned && first && !first->id.empty()) {
        _cache->Add(first->id);
        Save();
        return;
    }
    if (changed)
        Save();
}

int OwnedTrucksStore::GetFirstOwnedIndex(const TruckDatabase* db, int fallback) {
    EnsureLoaded();
    if (!db || db->Count() == 0)
        return 0;
    const int count = db->Count();
    for (int i = 0; i < count; ++i) {
        const auto& row = db->trucks[static_cast<size_t>(i)];
        if (row && !row->id.empty() && _cache->Contains(row->id))
            return i;
    }
    return db->ClampIndex(fallback);
}

void OwnedTrucksStore::Save() {
    if (!_cache)
        return;
    std::vector<std::string> ids(_cache->begin(), _cache->end());
    engine::Prefs::SetString(KEY, engine::strings::Join(ids, ","));
    engine::Prefs::Save();
}

void OwnedTrucksStore::Invalidate() {
    _cache.reset();
}

}  // namespace game
