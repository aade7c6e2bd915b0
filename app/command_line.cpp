/*
 * Turns the program's arguments into a CommandLine. CLI11 writes each value into the options or a
 * few locals, after two validators have judged the raw text of the numbers. A parse that ends
 * early returns with exit_code set and nothing derived. Otherwise the steps after it run in a
 * fixed order: the demo choice reads the settled headless flag, and the demo's screenshot path
 * needs the settled data folder.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/demo_drive.h"
#include "platform/core/files.h"

namespace game {

namespace {

// Parsed in full by from_chars, so "nan", "inf", "1e3" or "16 px" are no whole number.
CLI::Validator WholeNumber(long long low, long long high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            // from_chars stops at the first character it can't use, hence the check of `end`:
            // "720.5" gives 720 but stops at the dot. long long leaves room to read 99999999999
            // and refuse it by range.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc() && end == text.data() + text.size() && value >= low &&
                value <= high)
                return {};
            return "expected a whole number from " + range + ", got '" + text + "'";
        },
        "INT " + range);
}

// Seconds to run: a plain finite number, 0 or more ("nan" and "inf" never end the run).
CLI::Validator Seconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // from_chars does read "nan" and "inf" as a double, so isfinite has to turn them away.
            // "1e3" passes here as 1000.
            if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
                value >= 0)
                return {};
            return "expected a finite number of seconds, 0 or more, got '" + text + "'";
        },
        "SECONDS >= 0");
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, std::string assets,
                             bool has_display) {
    CLI::App cli{"Truck driving and cargo delivery game"};
    CommandLine result;
    engine::ApplicationOptions& options = result.options;
    std::string data_dir;
    std::string screenshot;
    bool headless = false;
    bool windowed = false;
    cli.add_option("--scene", options.start_scene,
                   "Scene to start (default: the first one, the garage; the demo: the town)");
    auto* headless_flag =
        cli.add_flag("--headless", headless,
                     "Run without a window, drawing offscreen; without --frames or --seconds, "
                     "the demo drive");
    cli.add_flag("--window", windowed,
                 "Open a window (the default where $DISPLAY or $WAYLAND_DISPLAY is set)")
        ->excludes(headless_flag);
    cli.add_option("--width", options.width, "Window or offscreen width in pixels")
        ->check(WholeNumber(1, 16384));
    cli.add_option("--height", options.height, "Window or offscreen height in pixels")
        ->check(WholeNumber(1, 16384));
    cli.add_option("--frames", options.max_frames, "Stop after this many frames")
        ->check(WholeNumber(0, std::numeric_limits<int>::max()));
    cli.add_option("--seconds", options.max_seconds, "Stop after this many seconds")
        ->check(Seconds());
    cli.add_option("--screenshot", screenshot, "Write the last frame to this PNG file");
    cli.add_option("--data-dir", data_dir, "Folder for preferences and saved files");
    // Only a folder given on the command line is checked; the caller's default passes through as
    // it is.
    cli.add_option("--assets", assets, "Assets folder")->check(CLI::ExistingDirectory);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here as a ParseError too; exit() prints the help or the reason and
        // returns the code.
        result.exit_code = cli.exit(e);
        return result;
    }

    // --window wins over a missing display, and with neither flag the display decides.
    options.headless = headless || (!windowed && !has_display);
    options.assets_root = assets;
    options.data_folder = data_dir.empty() ? engine::DataFolder() : std::filesystem::path(data_dir);
    options.screenshot = screenshot;
    // A headless run without limits would never end: it is the demo.
    result.demo = options.headless && options.max_frames < 0 && options.max_seconds < 0;
    // A negative limit means none was given, so --frames 0 is a limit and no demo. A scene or
    // screenshot that was given is kept.
    if (result.demo) {
        options.max_seconds = DemoDrive::kSeconds;
        if (options.start_scene.empty())
            options.start_scene = DemoDrive::kScene;
        if (options.screenshot.empty())
            options.screenshot = DemoDrive::ScreenshotFile(options.data_folder);
    }
    return result;
}

}  // namespace game
