/*
 * Applies the environment's override to the scene's settings: "off" clears only deep, any other
 * text replaces only url.
 */
#include "platform/net/connectivity_check.h"

#include <cstdlib>

namespace engine {

ConnectivityCheck ConnectivityCheck::FromEnvironment(ConnectivityCheck scene) {
    const char* text = std::getenv(kEnvironment);
    if (!text || !*text)
        return scene;
    if (std::string(text) == kOff)
        scene.deep = false;
    else
        scene.url = text;
    return scene;
}

}  // namespace engine
