#pragma once

// Shared by the photo tests: an engine with scripted input on a 1920 x 1080 screen, an overlay
// canvas with an event system, a truck, the photo camera rig and the desktop runtime's media
// store in a temporary pictures folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driving/ui_input_locker.h"
#include "photo/orbit_photo_camera.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/desktop_android_runtime.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace game::photo_test {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

constexpr float kDt = 1.0f / 60.0f;

class PhotoTest : public ::testing::Test {
  protected:
    PhotoTest() {
        UIInputLocker::ResetForTesting();
        runtime().MediaStore().SetPicturesFolder(pictures.path());
        truck = world().CreateObject("Truck");
        truck->transform()->SetPosition({10, 0, 20});
        world().CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = world().CreateObject("Canvas")->AddComponent<engine::Canvas>();
    }
    ~PhotoTest() override { UIInputLocker::ResetForTesting(); }

    engine::World& world() { return test.world(); }
    void Frame(int n = 1, float dt = kDt) { test.Step(n, dt); }
    engine::DesktopAndroidRuntime& runtime() {
        return test.engine().GetService<engine::DesktopAndroidRuntime>();
    }

    // A control on the canvas, centred on a screen point, with an image that takes pointers.
    GameObject* MakeControl(Vector2 screen_center, Vector2 size, const std::string& name) {
        GameObject* go = world().CreateObject(name, canvas->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->anchoredPosition = screen_center - Vector2(960, 540);
        rt->sizeDelta = size;
        go->AddComponent<engine::Image>();
        return go;
    }
    // The photo rig's object, inactive as photo mode leaves it; aimed at the truck.
    OrbitPhotoCamera* MakePhotoCamera(bool aimed = true) {
        GameObject* go = world().CreateObject("PhotoCamera");
        go->SetActive(false);
        go->AddComponent<engine::Camera>();
        auto* rig = go->AddComponent<OrbitPhotoCamera>();
        if (aimed)
            rig->target = truck->transform();
        return rig;
    }
    void Tap(Vector2 at) {
        input.TouchDown(90, at);
        Frame();
        input.TouchUp(90, at);
        Frame();
    }

    engine::testing::TempFolder pictures;
    engine::TestEngine test;
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    GameObject* truck = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace game::photo_test
