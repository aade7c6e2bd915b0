#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/process_launcher.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "shell/exit_game_ui.h"
#include "shell/open_link.h"
#include "shell/shell_test_support.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;

engine::TestEngineOptions ShellAssets() {
    return {.assets_root = shell_test::ShellAssets(), .project_file = "project.json"};
}

class ExitAndLinkTest : public ::testing::Test {
  protected:
    // Replaces the launcher's spawn function with one that records the arguments and reports
    // success, so no browser opens.
    ExitAndLinkTest() {
        test.engine().GetService<engine::ProcessLauncher>().spawn =
            [this](const std::vector<std::string>& argv, std::string*) {
                started.push_back(argv);
                return true;
            };
    }
    // The frame after loading lets the dialog's Start run, which hides the panel before a test
    // looks at it.
    void Load() {
        ASSERT_TRUE(test.LoadScene("ExitAndLink"));
        test.Step();
        auto* exit = engine::FindFirstObjectOfType<ExitGameUI>();
        ASSERT_TRUE(exit);
        panel = exit->exitConfirmPanel.get();
        ASSERT_TRUE(panel);
    }
    // Press and release each get a frame of their own, so the interface sees the touch go down
    // before it comes up.
    void Tap(Vector2 at) {
        input.TouchDown(3, at);
        test.Step();
        input.TouchUp(3, at);
        test.Step();
    }

    // Must stay ahead of input: members are initialised in order of declaration, and input is
    // installed into this engine.
    engine::TestEngine test{ShellAssets()};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    std::vector<std::vector<std::string>> started;
    GameObject* panel = nullptr;
};

const Vector2 kExit{360, 840}, kLink{1560, 840}, kYes{760, 340}, kNo{1160, 340};

TEST_F(ExitAndLinkTest, TheExitButtonAsksFirstAndOnlyYesQuits) {
    engine::LogCapture log;
    Load();
    EXPECT_FALSE(panel->ActiveSelf());  // hidden at the start whatever the data says
    Tap(kYes);
    EXPECT_FALSE(test.engine().QuitRequested());
    Tap(kExit);
    EXPECT_TRUE(panel->ActiveSelf());
    Tap(kNo);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(test.engine().QuitRequested());
    Tap(kExit);
    input.TouchDown(3, kYes);
    test.Step();
    input.TouchUp(3, kYes);
    const int64_t frame = engine::Time::FrameCount();
    test.Step(10);  // the frame of the click is the last one
    EXPECT_TRUE(test.engine().QuitRequested());
    EXPECT_EQ(engine::Time::FrameCount(), frame + 1);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(ExitAndLinkTest, TheLinkButtonHandsTheAddressOverUnchanged) {
    Load();
    Tap(kLink);
    ASSERT_EQ(started.size(), 1u);
    // The address arrives as one list element, with its blank, quotes and shell characters neither
    // split nor escaped.
    EXPECT_EQ(started[0],
              (std::vector<std::string>{
                  "xdg-open", "https://www.example.com/a b?c=1&d=$(rm -rf ~);e|f`g`'h'\"i\""}));
}

TEST_F(ExitAndLinkTest, WithoutAPanelOnlyConfirmingDoesAnythingAndAnEmptyLinkIsSilent) {
    GameObject* go = test.world().CreateObject("Buttons");
    auto* exit = go->AddComponent<ExitGameUI>();
    auto* link = go->AddComponent<OpenLink>();
    EXPECT_EQ(link->url, OpenLink::kDefaultUrl);
    link->url = "";
    engine::LogCapture log;
    test.Step();
    exit->OnExitButtonPressed();
    exit->OnCancelExit();
    link->Open();
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(test.engine().QuitRequested());
    exit->OnConfirmExit();
    EXPECT_TRUE(test.engine().QuitRequested());
}

}  // namespace
}  // namespace game
