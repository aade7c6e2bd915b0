#pragma once

// Shared by the minimap tests: an engine on the game's project (its "MinimapIcon" and
// "MinimapRoute" layers) with scripted input on a 1920 x 1080 screen.

#include <gtest/gtest.h>

#include "minimap/minimap_camera_follow.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game::minimap_test {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

constexpr float kDt = 1.0f / 60.0f;

class MinimapTest : public ::testing::Test {
  protected:
    MinimapTest() { input.SetScreen(1920, 1080); }

    engine::World& world() { return test.world(); }
    void Frame(int n = 1, float dt = kDt) { test.Step(n, dt); }

    // A camera object with the follow component, its fields set before creation.
    template <class Setup>
    MinimapCameraFollow* MakeMinimap(Setup&& setup, bool with_camera = true) {
        GameObject* go = world().CreateObject("MinimapCamera");
        go->SetActive(false);
        if (with_camera)
            go->AddComponent<engine::Camera>();
        auto* follow = go->AddComponent<MinimapCameraFollow>();
        setup(*follow);
        go->SetActive(true);
        return follow;
    }
    MinimapCameraFollow* MakeMinimap() {
        return MakeMinimap([](MinimapCameraFollow&) {});
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
};

}  // namespace game::minimap_test
