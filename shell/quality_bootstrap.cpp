/*
 * Registers a hook that sets the stored quality level before the first scene. SavedLevel reads and
 * clamps but writes nothing back, so an out-of-range value stays stored and is logged again on
 * each call.
 */
#include "shell/quality_bootstrap.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/startup_hooks.h"

namespace game {

ENGINE_RUN_BEFORE_FIRST_SCENE(QualityBootstrap::ApplySavedQualityEarly);

int QualityBootstrap::SavedLevel() {
    engine::QualitySettings* quality = engine::QualitySettings::Current();
    if (!quality)
        return -1;
    const int current = quality->current();
    const int stored =
        engine::Prefs::HasKey(PREF_KEY) ? engine::Prefs::GetInt(PREF_KEY, current) : current;
    // With four levels a stored 7 becomes 3 and a stored -2 becomes 0; std::clamp needs at least
    // one level to exist.
    const int level = std::clamp(stored, 0, quality->count() - 1);
    if (level != stored)
        engine::Log::Warning("[Quality] The saved level " + std::to_string(stored) +
                             " is not one of the " + std::to_string(quality->count()) +
                             " levels; level " + std::to_string(level) + " is used");
    return level;
}

void QualityBootstrap::ApplySavedQualityEarly() {
    const int level = SavedLevel();
    // A level of 0 or more also means that Current() is not null here.
    if (level >= 0)
        engine::QualitySettings::Current()->SetLevel(level, true);
}

}  // namespace game
