// truckgame: starts the game on the assets folder and runs it, in a window where a display
// exists, else headless. A headless run without limits is the demo: a short scripted drive,
// then a screenshot in the data folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/command_line.h"
#include "app/demo_drive.h"
#include "platform/app/application.h"
#include "shell/start_scene.h"

#ifndef TRUCKGAME_DEFAULT_ASSETS
#define TRUCKGAME_DEFAULT_ASSETS "assets"
#endif

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = TRUCKGAME_DEFAULT_ASSETS;
    if (const char* env = std::getenv("TRUCKGAME_ASSETS"); env && *env)
        assets = env;
    game::CommandLine command = game::ParseCommandLine(argc, argv, assets, HasDisplay());
    if (command.exit_code)
        return *command.exit_code;
    const bool demo = command.demo;
    const std::filesystem::path shot = command.options.screenshot;

    command.options.load_start_scene = game::LoadStartScene;
    engine::Application app(std::move(command.options));
    if (!app.Start())
        return 1;
    std::optional<game::DemoDrive> drive;
    if (demo)
        drive.emplace(app.engine(), app.options().start_scene);
    const int code = app.Run();
    drive.reset();
    if (demo && code == 0)
        std::printf("Screenshot: %s\n", std::filesystem::absolute(shot).string().c_str());
    return code;
}
