#pragma once

#include <string>

namespace engine {

// Where a connectivity check sends its request. $TRUCKGAME_CONNECTIVITY_URL, when set and not
// empty, overrides the scene's choice: "off" makes no request (the reachability flag alone
// decides), anything else is the address to ask instead. So the game stays usable on machines
// without internet, and tests never leave the machine.
struct ConnectivityCheck {
    static constexpr const char* kEnvironment = "TRUCKGAME_CONNECTIVITY_URL";
    static constexpr const char* kOff = "off";

    bool deep = true;
    std::string url;

    // `scene` as the environment leaves it.
    static ConnectivityCheck FromEnvironment(ConnectivityCheck scene);
};

}  // namespace engine
