#pragma once

#include <optional>
#include <string_view>

#include "platform/core/strings.h"

namespace game {

class TruckDatabase;

// The ids of the trucks the player owns. Read from the preference store once, then kept in
// memory; every change is saved at once.
class OwnedTrucksStore {
  public:
    static constexpr std::string_view KEY = "OWNED_TRUCK_IDS";

    OwnedTrucksStore() = delete;

    static bool IsOwned(std::string_view id);
    // Adds the id and saves, unless it is empty or already owned.
    static void Unlock(std::string_view id);
    // Grants the rows owned from the start; row 0 when no present row ends up owned.
    static void EnsureDefaults(const TruckDatabase* db);
    // First present, owned row; else fallback clamped to the rows; 0 without rows.
    static int GetFirstOwnedIndex(const TruckDatabase* db, int fallback = 0);
    // Writes the ids joined with ','; does nothing while the set is not loaded.
    static void Save();
    // Drops the in-memory set; the next call reads the store again.
    static void Invalidate();

  private:
    static void EnsureLoaded();

    static std::optional<engine::OrderedStringSet> _cache;
};

}  // namespace game
