#pragma once

// Shared by the shell's tests: an engine on the shell's test scenes (assets/test/shell) with the
// first scene loaded, and frame helpers in real time.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/data/testing.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/slider.h"
#include "shell/loading_screen.h"

namespace game::shell_test {

constexpr float kDt = 1.0f / 60.0f;

inline std::filesystem::path ShellAssets() {
    return engine::TestEngine::DefaultAssetsRoot() / "test" / "shell";
}

class ShellTest : public ::testing::Test {
  protected:
    ShellTest() { EXPECT_TRUE(test.LoadScene("Alpha")); }

    engine::World& world() { return test.world(); }
    std::string Scene() const { return engine::SceneManager::GetActiveScene()->name; }
    LoadingScreen* Overlay() const { return LoadingScreen::Instance(); }
    float Alpha() const { return Overlay()->canvasGroup->alpha; }
    bool Blocking() const { return Overlay()->canvasGroup->blocksRaycasts; }
    float Bar() const { return Overlay()->progressSlider->value(); }
    void Frame(int n = 1) { test.Step(n, kDt); }
    // Frames run until `done` holds (checked after each), at most `limit`; the count run.
    int FramesUntil(const std::function<bool()>& done, int limit = 600) {
        int n = 0;
        while (n < limit && !done()) {
            Frame();
            ++n;
        }
        return n;
    }

    engine::TestEngine test{{ShellAssets(), "project.json"}};
};

}  // namespace game::shell_test
