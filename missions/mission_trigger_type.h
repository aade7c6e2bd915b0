#pragma once

#include <array>
#include <string_view>

#include "platform/data/registration.h"

namespace game {

enum class MissionTriggerType { Pickup = 0, Dropoff = 1 };

// "Pickup" or "Dropoff", for log lines.
constexpr std::string_view EnumName(MissionTriggerType type) {
    // Anything but Dropoff reads as "Pickup".
    return type == MissionTriggerType::Dropoff ? "Dropoff" : "Pickup";
}

}  // namespace game

template <>
struct engine::EnumNames<game::MissionTriggerType> {
    static constexpr std::array names = {"Pickup", "Dropoff"};
};
