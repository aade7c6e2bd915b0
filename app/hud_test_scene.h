#pragma once

// Shared by the tests of the driving interface and the demo drive: the scene under
// assets/test/hud (the test truck on flat ground with the driving interface bound to it), read
// with its own scene loader and the game's asset database, on a scripted 1920 x 1080 screen.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driving/simple_car_controller_mobile.h"
#include "driving/steer_control_settings.h"
#include "driving/touch_claim_registry.h"
#include "driving/ui_input_locker.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/data/scene_loader.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"

namespace game::hud_test {

class HudSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UIInputLocker::ResetForTesting();
        TouchClaimRegistry::ResetForTesting();
        test.engine().scenes().SetLoader(&loader);
    }
    void TearDown() override {
        UIInputLocker::ResetForTesting();
        TouchClaimRegistry::ResetForTesting();
    }

    // Loads the scene with the steering mode stored (none: nothing stored) and runs one frame;
    // any error or warning fails the test.
    void Load(std::optional<int> mode = std::nullopt) {
        if (mode)
            SteerControlSettings::SetMode(static_cast<SteerControlMode>(*mode));
        engine::LogCapture log;
        ASSERT_TRUE(test.LoadScene("HudDrive"));
        test.Step();
        for (const auto& line : log.Lines(engine::LogLevel::Error))
            ADD_FAILURE() << line;
        for (const auto& line : log.Lines(engine::LogLevel::Warning))
            ADD_FAILURE() << line;
        hud = test.world().FindByName("DrivingHud");
        truck = test.world().FindFirst<SimpleCarController_Mobile>(true);
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(truck, nullptr);
    }

    // An object of the interface by its path below the instance root, inactive ones included.
    engine::GameObject* Hud(const std::string& path) {
        engine::Transform* t = hud ? hud->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    template <class T>
    T* HudComponent(const std::string& path) {
        engine::GameObject* go = Hud(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // The centre of a control on the screen.
    engine::Vector2 Centre(const std::string& path) {
        auto* rect = HudComponent<engine::RectTransform>(path);
        if (!rect) {
            ADD_FAILURE() << "no control " << path;
            return {0, 0};
        }
        const auto c = rect->GetWorldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }

    float ForwardSpeed() const {
        return glm::dot(truck->body()->velocity(), truck->transform()->forward());
    }

    engine::JsonSceneLoader loader{engine::TestEngine::DefaultAssetsRoot() / "test" / "hud"};
    engine::TestEngine test{{engine::TestEngine::DefaultAssetsRoot(), "test/hud/project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    engine::GameObject* hud = nullptr;
    SimpleCarController_Mobile* truck = nullptr;
};

}  // namespace game::hud_test
