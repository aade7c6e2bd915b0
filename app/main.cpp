// truckgame: starts the game on the assets folder and runs it.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>

#include "platform/app/application.h"
#include "platform/core/log.h"

#ifndef TRUCKGAME_DEFAULT_ASSETS
#define TRUCKGAME_DEFAULT_ASSETS "assets"
#endif

int main(int argc, char** argv) {
    CLI::App cli{"Truck driving and cargo delivery game"};
    engine::ApplicationOptions options;
    std::string assets = TRUCKGAME_DEFAULT_ASSETS;
    if (const char* env = std::getenv("TRUCKGAME_ASSETS"); env && *env)
        assets = env;
    std::string data_dir;
    bool windowed = false;
    cli.add_option("--scene", options.start_scene, "Scene to start (default: the first one)");
    cli.add_flag("--headless", options.headless, "Run without a window");
    cli.add_flag("--window", windowed, "Open a window");
    cli.add_option("--frames", options.max_frames, "Stop after this many frames")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seconds", options.max_seconds, "Stop after this many seconds")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", data_dir, "Folder for preferences and saved files");
    cli.add_option("--assets", assets, "Assets folder")->check(CLI::ExistingDirectory);
    CLI11_PARSE(cli, argc, argv);

    if (windowed) {
        engine::Log::Warning("[App] No window yet in this build; running headless");
    }
    options.headless = true;
    if (options.max_frames < 0 && options.max_seconds < 0)
        options.max_seconds = 3;
    options.assets_root = assets;
    options.data_folder = data_dir;

    engine::Application app(std::move(options));
    if (!app.Start())
        return 1;
    return app.Run();
}
