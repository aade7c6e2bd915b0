#pragma once

namespace game {

// Applies the player's saved quality level once per start of the game, before the first scene.
class QualityBootstrap {
  public:
    static constexpr const char* PREF_KEY = "qualityIndex";

    // The stored level (the current one when none is stored), clamped into the project's
    // levels, set with its costly changes at once.
    static void ApplySavedQualityEarly();

    // The stored level, or the current one when none is stored, clamped into the project's
    // levels (an out-of-range value is logged); -1 without quality settings.
    static int SavedLevel();
};

}  // namespace game
