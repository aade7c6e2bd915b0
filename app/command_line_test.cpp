/*
 * Runs the parser on made-up argument lists and checks the options, the demo flag and the exit
 * code that come back. A shared helper builds argv, says that there is no display and captures
 * what is printed, so an argument list without --window comes out headless and, without limits, as
 * the demo.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/demo_drive.h"

namespace game {
namespace {

CommandLine Parse(std::vector<std::string> args, std::string* errors = nullptr) {
    // CLI11 takes the first argument as the program name. It goes in before the pointers are
    // taken, as a later insert could move the strings they point to.
    args.insert(args.begin(), "truckgame");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    CommandLine line =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), "assets", false);
    ::testing::internal::GetCapturedStdout();
    // Ends the capture begun above, so the text belongs to this parse alone.
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (errors)
        *errors = err;
    return line;
}

TEST(CommandLine, RefusesNumbersThatAreNotFiniteOrOutOfRange) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--seconds", "nan"}, "finite number of seconds"},
        {{"--seconds", "inf"}, "finite number of seconds"},
        {{"--seconds", "-1"}, "0 or more, got '-1'"},
        {{"--seconds", "3s"}, "got '3s'"},
        {{"--frames", "nan"}, "whole number from 0"},
        {{"--frames", "-3"}, "got '-3'"},
        {{"--frames", "1e3"}, "got '1e3'"},
        {{"--frames", "99999999999"}, "got '99999999999'"},
        {{"--width", "nan"}, "whole number from 1 to 16384"},
        {{"--width", "0"}, "got '0'"},
        {{"--height", "inf"}, "got 'inf'"},
        {{"--height", "720.5"}, "got '720.5'"},
    };
    // The option's name and the reason must both be in the error output, so a refusal for some
    // other cause doesn't pass. 99999999999 is above the int maximum of 2147483647 but fits a long
    // long.
    for (const auto& c : cases) {
        std::string errors;
        const CommandLine line = Parse(c.args, &errors);
        ASSERT_TRUE(line.exit_code.has_value()) << c.args[0] << " " << c.args[1];
        EXPECT_NE(*line.exit_code, 0) << c.args[1];
        EXPECT_NE(errors.find(c.args[0]), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST(CommandLine, ReadsValidNumbersAndChoosesTheDemo) {
    CommandLine line = Parse({"--seconds", "2.5", "--frames", "0", "--width", "640"});
    ASSERT_FALSE(line.exit_code.has_value());
    EXPECT_DOUBLE_EQ(line.options.max_seconds, 2.5);
    // Zero is a limit, not the absence of one.
    EXPECT_EQ(line.options.max_frames, 0);
    EXPECT_EQ(line.options.width, 640);
    EXPECT_FALSE(line.demo);
    EXPECT_EQ(line.options.start_scene, "") << "the game starts in its first scene, the garage";

    // No limit and no display: the demo, with its screenshot under the given folder.
    line = Parse({"--data-dir", "/tmp/somewhere"});
    EXPECT_TRUE(line.options.headless) << "no display";
    EXPECT_TRUE(line.demo);
    EXPECT_EQ(line.options.screenshot, DemoDrive::ScreenshotFile("/tmp/somewhere"));
    EXPECT_EQ(line.options.start_scene, DemoDrive::kScene);

    line = Parse({"--scene", "DrivingTest"});
    EXPECT_TRUE(line.demo);
    EXPECT_EQ(line.options.start_scene, "DrivingTest") << "--scene wins over the demo's town";
}

TEST(CommandLine, HelpEndsWithSuccess) {
    const CommandLine line = Parse({"--help"});
    ASSERT_TRUE(line.exit_code.has_value());
    EXPECT_EQ(*line.exit_code, 0);
}

}  // namespace
}  // namespace game
