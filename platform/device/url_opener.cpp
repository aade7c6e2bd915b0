/*
 * Turns away addresses that are empty, start with "-" or hold control characters, then starts
 * xdg-open through the current engine's ProcessLauncher. Without an engine it returns false and
 * logs nothing.
 */
#include "platform/device/url_opener.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/device/process_launcher.h"
#include "platform/scene/engine.h"

namespace engine {

bool OpenUrl(std::string_view url) {
    const bool control = std::any_of(url.begin(), url.end(), [](char c) {
        // The cast keeps UTF-8 bytes from 0x80 up from counting as control characters where char
        // is signed and they would be negative.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (control) {
        Log::Warning("Refused to open an address that holds control characters");
        return false;
    }
    // front() needs a non-empty view, so the empty test comes first.
    if (url.empty() || url.front() == '-') {
        Log::Warning("Refused to open the address \"" + std::string(url) +
                     "\": it is empty or reads as an option");
        return false;
    }
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        return false;
    std::string error;
    if (engine->GetService<ProcessLauncher>().Launch({"xdg-open", std::string(url)}, &error))
        return true;
    Log::Warning("Could not open the address \"" + std::string(url) + "\" with xdg-open: " + error);
    return false;
}

}  // namespace engine
