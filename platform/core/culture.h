#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// How numbers are written for the player: the separators between digit groups and before
// decimals.
struct Culture {
    std::string name;
    char group_separator = ',';
    char decimal_separator = '.';

    // The culture in use: the test override when set, else the environment read once.
    static const Culture& Current();
    // Reads LC_ALL, else LC_NUMERIC, else LANG (the first one set and not empty).
    static Culture FromEnvironment();
    // The culture for a locale name such as "id_ID.UTF-8" or "en_US.UTF-8".
    static Culture ForLocale(std::string_view locale);
    static Culture English();
    static Culture Indonesian();
    // Replaces the culture Current() returns; nullopt goes back to the environment's.
    static void SetCurrentForTesting(std::optional<Culture> culture);
};

}  // namespace engine
