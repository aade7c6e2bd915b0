// The garage menu's exit dialog, its link to the game's page and its offline panel, played
// through the interface on a 1280 x 720 screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/process_launcher.h"
#include "platform/input/scripted_input_source.h"
#include "platform/net/network_reachability.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "scenes_test/screen_taps.h"
#include "shell/offline_blocker.h"

namespace game {
namespace {

class GarageShell : public ::testing::Test {
  protected:
    void SetUp() override {
        input.SetScreen(1280, 720, 96);
        // Stands in for starting real processes: the command line is recorded and reported as
        // started, so no browser opens during the test.
        test.engine().GetService<engine::ProcessLauncher>().spawn =
            [this](const std::vector<std::string>& argv, std::string*) {
                spawned.push_back(argv);
                return true;
            };
        ASSERT_TRUE(test.LoadScene("Garage"));
        test.Step(10);
    }
    void Tap(const char* name) {
        scene_test::Tap(test, input, scene_test::ScreenCentre(test.world(), name));
    }
    // False both for an object that isn't found and for one that is hidden, itself or by a parent.
    bool Shown(const char* name) {
        engine::GameObject* go = test.world().FindByName(name);
        return go && go->activeInHierarchy();
    }

    // The order of these members matters: the capture exists before the engine, so it hears the
    // engine's own start, and the input source is installed into an engine that must already be
    // built.
    engine::LogCapture log;
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(GarageShell, KeluarAsksFirstAndOnlyYesQuits) {
    EXPECT_FALSE(Shown("ExitConfirm"));
    Tap("ExitButton");
    EXPECT_TRUE(Shown("ExitConfirm"));
    Tap("ExitNo");
    EXPECT_FALSE(Shown("ExitConfirm"));
    // "No" must only close the dialog. It is then opened a second time, which shows that refusing
    // leaves the button working.
    EXPECT_FALSE(test.engine().quit_requested());
    Tap("ExitButton");
    Tap("ExitYes");
    EXPECT_TRUE(test.engine().quit_requested());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(GarageShell, SitusOpensTheGamesPageInTheBrowser) {
    Tap("GameLink");
    // Exactly one launch for one tap; this also guards the access to the first entry below.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0],
              (std::vector<std::string>{"xdg-open", "https://www.example.com/truk-nusantara"}));
}

TEST_F(GarageShell, TheOfflinePanelCoversTheMenuWhileTheNetworkIsGone) {
    // Searches inactive objects too. The blocker is a separate object from the panel it shows, and
    // the panel starts hidden.
    auto* blocker = test.world().FindFirst<OfflineBlocker>(true);
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->offlinePanel->activeSelf());
    test.engine().GetService<engine::NetworkReachability>().override =
        engine::Reachability::NotReachable;
    // Gives the blocker 2.1 seconds of game time to notice the lost network before the panel is
    // looked at.
    test.StepSeconds(2.1f);
    EXPECT_TRUE(blocker->offlinePanel->activeSelf());
    // The tap is aimed at the centre of the button itself, so the dialog staying closed shows that
    // the panel has caught the touch.
    Tap("ExitButton");  // beneath the panel
    EXPECT_FALSE(Shown("ExitConfirm"));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace game
