#pragma once

// Pressing the game's on-screen controls in scene tests, as a finger would.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/math.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"

namespace game::scene_test {

// The screen point at the middle of an interface object.
inline engine::Vector2 RectCentre(const engine::GameObject& go) {
    const auto c = go.GetComponent<engine::RectTransform>()->GetWorldCorners();
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

// The screen point at the middle of the first active interface object called `name`.
inline engine::Vector2 ScreenCentre(engine::World& world, const char* name) {
    engine::GameObject* go = world.FindByName(name);
    EXPECT_NE(go, nullptr) << name;
    return go ? RectCentre(*go) : engine::Vector2{};
}

// A finger down at `at` for one frame, then up for one.
inline void Tap(engine::TestEngine& test, engine::ScriptedInputSource& input, engine::Vector2 at,
                int64_t finger = 7) {
    input.TouchDown(finger, at);
    test.Step();
    input.TouchUp(finger, at);
    test.Step();
}

// Frames until `scene` is the active scene, then a second more for it to settle; false when it
// isn't reached within ten seconds of frames.
inline bool ReachScene(engine::TestEngine& test, const std::string& scene) {
    for (int frame = 0; frame < 600; ++frame) {
        test.Step();
        const engine::Scene* active = engine::SceneManager::GetActiveScene();
        if (active && active->name == scene) {
            test.StepSeconds(1);
            return true;
        }
    }
    return false;
}

}  // namespace game::scene_test
