#pragma once

#include <string_view>

namespace engine {

// The phone's runtime permissions, as the current engine's runtime keeps them. Without an
// engine or a runtime nothing is granted and a request does nothing.
class AndroidPermission {
  public:
    AndroidPermission() = delete;
    static bool HasUserAuthorizedPermission(std::string_view permission);
    // Asks the user; the answer comes later and is not reported here.
    static void RequestUserPermission(std::string_view permission);
};

}  // namespace engine
