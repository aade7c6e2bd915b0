#pragma once

#include <array>

#include "platform/data/registration.h"

namespace game {

// The manager's mission state; completion goes straight back to None, so Completed is never set.
enum class MissionState { None = 0, Active = 1, Completed = 2 };

}  // namespace game

template <>
struct engine::EnumNames<game::MissionState> {
    static constexpr std::array names = {"None", "Active", "Completed"};
};
