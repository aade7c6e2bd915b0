#pragma once

#include <array>
#include <string_view>

#include "platform/data/registration.h"

namespace game {

// How the player steers; stored as a whole number.
enum class SteerControlMode : int { SteeringWheel = 0, Buttons = 1 };

// The player's steering mode in the preference store.
class SteerControlSettings {
  public:
    SteerControlSettings() = delete;

    // The stored number (0 when missing) taken as a mode, unchecked: any value other than 0
    // counts as buttons.
    static SteerControlMode Mode();
    // Stores the value and saves the store at once.
    static void SetMode(SteerControlMode mode);

  private:
    static constexpr std::string_view KEY = "STEER_CONTROL_MODE";
};

}  // namespace game

template <>
struct engine::EnumNames<game::SteerControlMode> {
    static constexpr std::array names = {"SteeringWheel", "Buttons"};
};
