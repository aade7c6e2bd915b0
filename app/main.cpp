// truckgame: starts the game on the assets folder and runs it, in a window where a display
// exists, else headless. A headless run without limits is the demo: a short scripted drive,
// then a screenshot in the data folder.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/demo_drive.h"
#include "platform/app/application.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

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
    CLI::App cli{"Truck driving and cargo delivery game"};
    engine::ApplicationOptions options;
    std::string assets = TRUCKGAME_DEFAULT_ASSETS;
    if (const char* env = std::getenv("TRUCKGAME_ASSETS"); env && *env)
        assets = env;
    std::string data_dir;
    std::string screenshot;
    bool headless = false;
    bool windowed = false;
    cli.add_option("--scene", options.start_scene, "Scene to start (default: the first one)");
    auto* headless_flag =
        cli.add_flag("--headless", headless,
                     "Run without a window, drawing offscreen; without --frames or --seconds, "
                     "the demo drive");
    cli.add_flag("--window", windowed,
                 "Open a window (the default where $DISPLAY or $WAYLAND_DISPLAY is set)")
        ->excludes(headless_flag);
    cli.add_option("--width", options.width, "Window or offscreen width in pixels")
        ->check(CLI::Range(1, 16384));
    cli.add_option("--height", options.height, "Window or offscreen height in pixels")
        ->check(CLI::Range(1, 16384));
    cli.add_option("--frames", options.max_frames, "Stop after this many frames")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seconds", options.max_seconds, "Stop after this many seconds")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--screenshot", screenshot, "Write the last frame to this PNG file");
    cli.add_option("--data-dir", data_dir, "Folder for preferences and saved files");
    cli.add_option("--assets", assets, "Assets folder")->check(CLI::ExistingDirectory);
    CLI11_PARSE(cli, argc, argv);

    options.headless = headless || (!windowed && !HasDisplay());
    options.assets_root = assets;
    options.data_folder = data_dir.empty() ? engine::DataFolder() : std::filesystem::path(data_dir);
    options.screenshot = screenshot;
    // A headless run without limits would never end: it is the demo.
    const bool demo = options.headless && options.max_frames < 0 && options.max_seconds < 0;
    if (demo) {
        options.max_seconds = game::DemoDrive::kSeconds;
        if (options.screenshot.empty())
            options.screenshot = game::DemoDrive::ScreenshotFile(options.data_folder);
    }
    const std::filesystem::path shot = options.screenshot;

    engine::Application app(std::move(options));
    if (!app.Start())
        return 1;
    std::optional<game::DemoDrive> drive;
    if (demo)
        drive.emplace(app.engine());
    const int code = app.Run();
    drive.reset();
    if (demo && code == 0)
        std::printf("Screenshot: %s\n", std::filesystem::absolute(shot).string().c_str());
    return code;
}
