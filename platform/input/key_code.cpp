/*
 * Converts between key codes and their scene-data names through one table indexed by enumerator
 * value; unmatched input gives an empty name or nullopt.
 */
#include "platform/input/key_code.h"

namespace engine {

std::string_view EnumName(KeyCode key) {
    const int i = KeyIndex(key);
    return i < 0 ? std::string_view() : std::string_view(EnumNames<KeyCode>::names[i]);
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (int i = 0; i < kKeyCodeCount; ++i)
        if (name == EnumNames<KeyCode>::names[i])
            return static_cast<KeyCode>(i);
    return std::nullopt;
}

}  // namespace engine
