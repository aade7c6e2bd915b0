#pragma once

// Shared by the controls' tests: a user-interface test engine (scripted input, an event system,
// an overlay canvas on a 1920 x 1080 screen) with a truck controller that has no wheels, and a
// fixture for the scenes under assets/test/controls.

#include <gtest/gtest.h>

#include <string_view>

#include "driving/simple_car_controller_mobile.h"
#include "driving/touch_claim_registry.h"
#include "driving/ui_input_locker.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_test_util.h"

namespace game::controls_test {

inline SimpleCarController_Mobile* MakeTruck(engine::World& world) {
    engine::GameObject* go = world.CreateObject("Truck");
    go->AddComponent<engine::Rigidbody>()->useGravity = false;
    auto* truck = go->AddComponent<SimpleCarController_Mobile>();
    truck->enableKeyboard = false;
    return truck;
}

class ControlsTest : public engine::ui_test::UiTest {
  protected:
    void SetUp() override {
        UIInputLocker::ResetForTesting();
        TouchClaimRegistry::ResetForTesting();
        UiTest::SetUp();
        truck = MakeTruck(world());
    }
    void TearDown() override {
        UIInputLocker::ResetForTesting();
        TouchClaimRegistry::ResetForTesting();
    }
    // Frames of dt until `seconds` have passed.
    void Seconds(float seconds, float dt = 1.0f / 60.0f) { test.StepSeconds(seconds, dt); }

    SimpleCarController_Mobile* truck = nullptr;
};

// One of the scenes of assets/test/controls, loaded with no error or warning logged.
class ControlsSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UIInputLocker::ResetForTesting();
        TouchClaimRegistry::ResetForTesting();
    }
    void TearDown() override {
        UIInputLocker::ResetForTesting();
        TouchClaimRegistry::ResetForTesting();
    }
    void Load(const std::string& scene) {
        engine::LogCapture log;
        ASSERT_TRUE(test.LoadScene(scene));
        test.Step();
        for (const auto& line : log.Lines(engine::LogLevel::Error))
            ADD_FAILURE() << line;
        for (const auto& line : log.Lines(engine::LogLevel::Warning))
            ADD_FAILURE() << line;
    }
    // Inactive objects too.
    engine::GameObject* Find(std::string_view name) {
        for (engine::GameObject* go : test.world().LiveObjects())
            if (go->name() == name)
                return go;
        return nullptr;
    }
    template <class T>
    T* FindComponent(std::string_view name) {
        engine::GameObject* go = Find(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // A finger pressed at `at` for a frame, then lifted for a frame.
    void Tap(engine::Vector2 at) {
        input.TouchDown(++contact_, at);
        test.Step();
        input.TouchUp(contact_);
        test.Step();
    }

    engine::TestEngine test{
        {engine::TestEngine::DefaultAssetsRoot() / "test" / "controls", "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());

  private:
    int contact_ = 0;
};

}  // namespace game::controls_test
