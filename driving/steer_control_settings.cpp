/*
 * Reads the mode from the preference store on each call, so a new value shows at the next read.
 */
#include "driving/steer_control_settings.h"

#include "platform/prefs/prefs.h"

namespace game {

SteerControlMode SteerControlSettings::Mode() {
    return static_cast<SteerControlMode>(engine::Prefs::GetInt(KEY, 0));
}

void SteerControlSettings::SetMode(SteerControlMode mode) {
    engine::Prefs::SetInt(KEY, static_cast<int>(mode));
    engine::Prefs::Save();
}

}  // namespace game
