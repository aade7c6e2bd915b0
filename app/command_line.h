#pragma once

#include <optional>

#include "platform/app/application.h"

namespace game {

// The truckgame command line, read into the application's options.
struct CommandLine {
    engine::ApplicationOptions options;
    // Headless without --frames or --seconds: the demo drive, with its screenshot.
    bool demo = false;
    // Set when the program ends here: 0 after --help, else an option was refused (the reason
    // printed to the error output).
    std::optional<int> exit_code;
};

// `assets` is the default assets folder; `has_display` chooses between a window and headless
// when neither --window nor --headless is given.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::string assets,
                             bool has_display);

}  // namespace game
