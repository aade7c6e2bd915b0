/*
 * Tells whether the device has a network, from a pinned state or else from a scan of its
 * interfaces. The constructor takes the pin from the environment, code may set `override` later,
 * and Read consults it before scanning. Nothing is cached, so each unpinned call sees the
 * interfaces as they are then.
 */
#include "platform/net/network_reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

// Indexed by the enum's value, so the order must match Reachability; the loop bound in
// ReachabilityFromName must match the length.
constexpr const char* kNames[] = {"NotReachable", "ReachableViaCarrier",
                                  "ReachableViaLocalNetwork"};

bool IsUsableAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return true;
    if (address->sa_family == AF_INET6) {
        // An interface can give itself a link-local IPv6 address with no network behind it, so
        // that alone does not count.
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
    }
    return false;
}

}  // namespace

const char* ReachabilityName(Reachability state) {
    return kNames[static_cast<int>(state)];
}

std::optional<Reachability> ReachabilityFromName(std::string_view name) {
    for (int i = 0; i < 3; ++i)
        if (name == kNames[i])
            return static_cast<Reachability>(i);
    return std::nullopt;
}

NetworkReachability::NetworkReachability(Engine& /*engine*/) {
    const char* text = std::getenv(kEnvironment);
    if (!text || !*text)
        return;
    // An unknown name leaves `override` empty, so Read goes on to the interfaces.
    override = ReachabilityFromName(text);
    if (!override)
        Log::Warning(std::string(kEnvironment) + ": unknown state '" + text +
                     "' (NotReachable, ReachableViaCarrier or ReachableViaLocalNetwork); reading "
                     "the network interfaces instead");
}

Reachability NetworkReachability::Read() const {
    return override ? *override : FromInterfaces();
}

Reachability NetworkReachability::Current() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->GetService<NetworkReachability>().Read() : FromInterfaces();
}

Reachability NetworkReachability::FromInterfaces() {
    ifaddrs* list = nullptr;
    // Unknown is not offline: the deep check, when there is one, still decides.
    if (getifaddrs(&list) != 0)
        return Reachability::ReachableViaLocalNetwork;
    bool found = false;
    for (const ifaddrs* it = list; it && !found; it = it->ifa_next) {
        const unsigned flags = it->ifa_flags;
        // An interface without an address has a null `ifa_addr`, so that is tested before
        // IsUsableAddress reads it.
        found = it->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                !(flags & IFF_LOOPBACK) && IsUsableAddress(it->ifa_addr);
    }
    freeifaddrs(list);
    return found ? Reachability::ReachableViaLocalNetwork : Reachability::NotReachable;
}

}  // namespace engine
