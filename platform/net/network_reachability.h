#pragma once

#include <optional>
#include <string_view>

namespace engine {

class Engine;

// How the device reaches a network. Anything but NotReachable counts as reachable; it says
// nothing about the internet behind that network.
enum class Reachability { NotReachable, ReachableViaCarrier, ReachableViaLocalNetwork };

// "NotReachable", "ReachableViaCarrier", "ReachableViaLocalNetwork".
const char* ReachabilityName(Reachability state);
std::optional<Reachability> ReachabilityFromName(std::string_view name);

// The reachability flag (Engine::GetService<NetworkReachability>(), or the static Current()):
// a local network when some interface other than loopback is up and running with an address
// (IPv4, or IPv6 beyond link-local), else not reachable; a desktop has no carrier network.
// $TRUCKGAME_REACHABILITY (a state name), read when the service is made, and `override` pin it.
class NetworkReachability {
  public:
    static constexpr const char* kEnvironment = "TRUCKGAME_REACHABILITY";

    explicit NetworkReachability(Engine& engine);

    std::optional<Reachability> override;
    Reachability Read() const;

    // The current engine's flag; the interfaces' when no engine runs.
    static Reachability Current();
    // The state of the network interfaces now.
    static Reachability FromInterfaces();
};

}  // namespace engine
