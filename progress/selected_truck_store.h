#pragma once

#include <string>
#include <string_view>

namespace game {

class TruckDatabase;

// The truck the player last chose: its id, with its catalogue index as a fallback.
class SelectedTruckStore {
  public:
    static constexpr std::string_view KEY_ID = "SELECTED_TRUCK_ID";
    static constexpr std::string_view KEY_INDEX = "SELECTED_TRUCK_INDEX";

    SelectedTruckStore() = delete;

    // An empty id keeps the stored one; the index is stored as max(0, index).
    static void Save(std::string_view truckId, int index);
    static std::string LoadId();
    // The row to show: matched by stored id, else the stored index, else fallbackIndex clamped.
    // Ownership is the caller's business.
    static int LoadIndex(const TruckDatabase* db, int fallbackIndex = 0);
};

}  // namespace game
