#pragma once

#include <string>

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// A link button's handler: opens `url` with the system's handler for web addresses (the address
// is handed over as one argument, never through a shell). An empty address opens nothing and
// logs nothing.
class OpenLink : public engine::Component {
  public:
    static constexpr const char* kDefaultUrl = "https://www.example.com/";

    std::string url = kDefaultUrl;

    void Open();

    static void Fields(engine::TypeBuilder<OpenLink>& t);
};

}  // namespace game
