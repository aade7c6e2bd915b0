// Runs the truckgame executable as a player would, headless, and reads what it prints.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/data/testing.h"

#ifndef TRUCKGAME_EXECUTABLE
#error "TRUCKGAME_EXECUTABLE must name the game executable"
#endif

namespace {

struct GameRun {
    int status = -1;     // as waitpid reports it
    std::string output;  // standard output and error, interleaved
};

// The game running in a process of its own, its output read through a pipe.
class GameProcess {
  public:
    explicit GameProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        args.insert(args.begin(), TRUCKGAME_EXECUTABLE);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~GameProcess() {
        if (pid_ > 0 && run_.status == -1) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Reads the output until `text` appears (true) or the game closes it or outlasts `limit`
    // (killed; the test fails), so a hang can't stall the suite.
    bool ReadUntil(const std::string& text,
                   std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (text.empty() || run_.output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                ADD_FAILURE() << "the game did not end in time";
                return false;
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            run_.output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    void Signal(int number) { kill(pid_, number); }
    // Reads to the end of the output and waits for the game to end.
    const GameRun& Wait() {
        if (out_ >= 0) {
            ReadUntil({});
            close(out_);
            out_ = -1;
        }
        if (run_.status == -1)
            waitpid(pid_, &run_.status, 0);
        return run_;
    }
    const std::string& output() const { return run_.output; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    GameRun run_;
};

// Runs the game with `args`; once `trigger` appears in its output, sends it `signal`.
GameRun RunGame(std::vector<std::string> args, const std::string& trigger = {}, int signal = 0) {
    GameProcess game(std::move(args));
    if (signal != 0 && game.ReadUntil(trigger))
        game.Signal(signal);
    return game.Wait();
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

TEST_F(TruckgameRun, InterruptTerminateAndHangUpEndTheGameAfterTheCurrentFrame) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"},
                                       std::pair{SIGHUP, "SIGHUP"}}) {
        const auto shot = data / (std::string(name) + ".png");
        const GameRun run =
            RunGame({"--headless", "--frames", "100000000", "--width", "64", "--height", "48",
                     "--data-dir", data.string(), "--screenshot", shot.string()},
                    "[App] Loading scene", signal);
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

// The town comes in behind the loading overlay, long after the first frame.
TEST_F(TruckgameRun, TheDemoWaitsForTheTownAndDrivesItsTruckWithoutAWarning) {
    const GameRun run =
        RunGame({"--headless", "--width", "160", "--height", "90", "--data-dir", data.string()});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("[GameplaySpawner] Spawn '"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[Demo]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Screenshot: "), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(data / "screenshots" / "demo.png"));
}

// Two games on one data folder would each save over the other: the second is refused.
TEST_F(TruckgameRun, ASecondCopyOnTheSameDataFolderIsRefusedAndTheFirstsSavesStay) {
    std::filesystem::create_directories(data);
    const std::string saved = R"({"version": 1, "entries": {"MARKER": {"string": "first"}}})";
    std::ofstream(data / "prefs.json") << saved;
    GameProcess first({"--headless", "--frames", "100000000", "--width", "64", "--height", "48",
                       "--data-dir", data.string()});
    ASSERT_TRUE(first.ReadUntil("[App] Loading scene")) << first.output();

    const GameRun second = RunGame({"--headless", "--frames", "1", "--width", "64", "--height",
                                    "48", "--data-dir", data.string()});
    ASSERT_TRUE(WIFEXITED(second.status)) << second.output;
    EXPECT_NE(WEXITSTATUS(second.status), 0) << second.output;
    EXPECT_NE(second.output.find("[App] The data folder " + data.string() +
                                 " is in use: another copy of the game is running on it"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("[App] Loading scene"), std::string::npos) << second.output;

    // Killed, it lets go of the folder all the same.
    first.Signal(SIGKILL);
    first.Wait();
    std::ifstream in(data / "prefs.json");
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(after.find(R"("MARKER")"), std::string::npos) << after;
    const GameRun third = RunGame({"--headless", "--frames", "1", "--width", "64", "--height", "48",
                                   "--data-dir", data.string()});
    ASSERT_TRUE(WIFEXITED(third.status)) << third.output;
    EXPECT_EQ(WEXITSTATUS(third.status), 0) << third.output;
}

// The start scene loads behind the loading overlay, frames after the start; its failure there
// still ends the run with the error.
TEST_F(TruckgameRun, AStartSceneThatCantBeReadEndsTheRunWithItsError) {
    namespace fs = std::filesystem;
    const fs::path assets = data / "assets";
    fs::create_directories(data);
    fs::copy(engine::TestEngine::DefaultAssetsRoot(), assets, fs::copy_options::recursive);
    std::ifstream in(assets / "scenes" / "Town.json");
    const std::string town((std::istreambuf_iterator<char>(in)), {});
    in.close();
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c :
         {Case{"truncated", town.substr(0, town.size() / 2)},
          Case{"a number past a double", R"({"objects": [], "x": 1e999})"},
          Case{"nested too deep", std::string(1001, '[') + std::string(1001, ']')}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(assets / "scenes" / "Town.json", std::ios::trunc) << c.bytes;
        const GameRun run =
            RunGame({"--headless", "--scene", "Town", "--frames", "1", "--width", "64", "--height",
                     "48", "--assets", assets.string(), "--data-dir", (data / "d").string()});
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
        EXPECT_NE(run.output.find("Scene 'Town' couldn't be loaded: "), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("[App] The start scene 'Town' couldn't be loaded: "),
                  std::string::npos)
            << run.output;
    }
}

}  // namespace
