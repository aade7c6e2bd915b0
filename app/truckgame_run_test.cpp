// Runs the truckgame executable as a player would, headless, and reads what it prints.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#ifndef TRUCKGAME_EXECUTABLE
#error "TRUCKGAME_EXECUTABLE must name the game executable"
#endif

namespace {

struct GameRun {
    int status = -1;     // as waitpid reports it
    std::string output;  // standard output and error, interleaved
};

// Runs the game with `args`; once `trigger` appears in its output, sends it `signal`. A run that
// outlasts `limit` is killed (and fails the test), so a hang can't stall the suite.
GameRun RunGame(std::vector<std::string> args, const std::string& trigger = {}, int signal = 0,
                std::chrono::seconds limit = std::chrono::seconds(120)) {
    GameRun run;
    int out[2];
    // A failed pipe returns status -1 with empty output. ADD_FAILURE records the failure without
    // leaving the function, because the ASSERT macros can't be used in a function that returns a
    // value.
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    args.insert(args.begin(), TRUCKGAME_EXECUTABLE);
    const pid_t pid = fork();
    if (pid == 0) {
        // Both streams share one pipe, which is what interleaves them in the output.
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which stay alive until execv replaces the
        // process image.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held this write end open, read would never report end of file after the
    // game exits.
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool signalled = false;
    while (true) {
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the game did not end in time";
            break;
        }
        // Waking at least every 200 ms lets the deadline be checked even when the game prints
        // nothing.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(n));
        // Searching all the output so far finds a trigger that was split between two reads.
        if (signal != 0 && !signalled && run.output.find(trigger) != std::string::npos) {
            kill(pid, signal);
            signalled = true;
        }
    }
    close(out[0]);
    // Reaps the child on both ways out of the loop, after end of file and after the kill.
    waitpid(pid, &run.status, 0);
    return run;
}

class TruckgameRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        data =
            std::filesystem::temp_directory_path() / ("truckgame_run_" + std::to_string(getpid()));
        std::filesystem::remove_all(data);
    }
    void TearDown() override { std::filesystem::remove_all(data); }
    std::filesystem::path data;
};

TEST_F(TruckgameRun, InterruptAndTerminateEndTheGameAfterTheCurrentFrame) {
    for (const auto& [signal, name] :
         {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        const auto shot = data / (std::string(name) + ".png");
        // Finishing 100000000 frames within the 120 s limit would take over 833,000 frames a
        // second, so in practice the signal is what ends the run.
        const GameRun run =
            RunGame({"--headless", "--frames", "100000000", "--width", "64", "--height", "48",
                     "--data-dir", data.string(), "--screenshot", shot.string()},
                    "[App] Loading scene", signal);
        // A signal left to its default action ends the process without a normal exit, so WIFEXITED
        // is false then. The exit code below has a meaning only once this holds.
        ASSERT_TRUE(WIFEXITED(run.status)) << name << " killed the game:\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_NE(run.output.find(std::string("[App] ") + name + " received; quitting"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("[App] Stopped after"), std::string::npos) << run.output;
        EXPECT_TRUE(std::filesystem::exists(shot)) << "the last frame's screenshot is written";
    }
}

TEST_F(TruckgameRun, AnUnknownSceneNamesTheProjectFileAndItsScenes) {
    const GameRun run =
        RunGame({"--headless", "--frames", "1", "--scene", "Nope", "--data-dir", data.string()});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.output.find("Scene 'Nope' couldn't be loaded: it is not listed in "),
              std::string::npos)
        << run.output;
    // The text stops after Town without a closing bracket, so scenes listed later don't break the
    // match.
    EXPECT_NE(run.output.find("assets/project.json (its scenes: Garage, Town"), std::string::npos)
        << run.output;
}

}  // namespace
