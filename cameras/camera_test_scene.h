#pragma once

// Shared by the camera tests: an engine with scripted input on a 1920 x 1080 screen, an overlay
// canvas for on-screen controls, and small helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/math.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace game::camera_test {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

constexpr float kDt = 1.0f / 60.0f;

// R(p, y, 0) applied to the backward axis.
inline Vector3 Back(float pitch, float yaw) {
    return engine::math::Euler(pitch, yaw, 0) * Vector3(0, 0, -1);
}

inline bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class CameraTest : public ::testing::Test {
  protected:
    engine::World& world() { return test.world(); }
    void Frame(int n = 1, float dt = kDt) { test.Step(n, dt); }

    // A touch screen (the scripted source's default) or a desktop with a mouse only.
    void UseMouseOnly() { input.SetDevices(false, true); }

    // An overlay canvas, made on first use.
    GameObject* Canvas() {
        if (!canvas_) {
            canvas_ = world().CreateObject("Canvas");
            canvas_->AddComponent<engine::Canvas>();
        }
        return canvas_;
    }
    // A control on the overlay canvas: its centre at a screen point, with an image that takes
    // pointers.
    engine::RectTransform* MakeControl(Vector2 screen_center, Vector2 size,
                                       const std::string& name = "Control") {
        GameObject* go = world().CreateObject(name, Canvas()->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->anchoredPosition = screen_center - Vector2(960, 540);
        rt->sizeDelta = size;
        go->AddComponent<engine::Image>();
        return rt;
    }
    engine::EventSystem* MakeEventSystem() {
        return world().CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    }
    static GameObject* MakeStaticBox(Vector3 position, Vector3 size, int layer = 0) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->SetPosition(position);
        go->AddComponent<engine::BoxCollider>()->size = size;
        go->SetLayer(layer);
        return go;
    }

    engine::TestEngine test;
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());

  private:
    GameObject* canvas_ = nullptr;
};

}  // namespace game::camera_test
