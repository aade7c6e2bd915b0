#include "shell/scene_loader.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "shell/shell_test_support.h"

namespace game {
namespace {

class SceneLoaderTest : public shell_test::ShellTest {
  protected:
    SceneLoader* buttons = engine::GameObject::Create("Buttons")->AddComponent<SceneLoader>();
};

TEST_F(SceneLoaderTest, LoadsByNameAndIndexThroughTheOverlay) {
    // Keeps the buttons alive across the switch to Beta, since the same component is pressed again
    // below.
    engine::DontDestroyOnLoad(buttons->gameObject());
    buttons->LoadSceneByName("Beta");
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(Overlay()->loading());
    FramesUntil([&] { return Scene() == "Beta"; });
    EXPECT_EQ(Scene(), "Beta");
    // Waits out the fade, since a press during a running load brings a warning, as the next test
    // shows.
    FramesUntil([&] { return Alpha() == 0; });
    buttons->LoadSceneByIndex(0);
    FramesUntil([&] { return Scene() == "Alpha"; });
    EXPECT_EQ(Scene(), "Alpha");
}

TEST_F(SceneLoaderTest, TwoQuickPressesLoadOnce) {
    engine::LogCapture log;
    buttons->LoadSceneByName("Beta");
    test.Step(1);
    buttons->LoadSceneByName("Beta");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    FramesUntil([&] { return Scene() == "Beta"; });
    EXPECT_EQ(Scene(), "Beta");
    // A second load queued by the extra press would show itself within these 60 frames.
    test.Step(60);
    EXPECT_EQ(Scene(), "Beta");
    EXPECT_FALSE(Overlay()->loading());
}

TEST_F(SceneLoaderTest, QuitAsksTheEngineThenLogs) {
    engine::LogCapture log;
    buttons->QuitGame();
    EXPECT_TRUE(test.engine().QuitRequested());
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Game Closed"));
}

}  // namespace
}  // namespace game
