#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "photo/photo_capture.h"
#include "photo/photo_mode_manager.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/desktop_android_runtime.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/camera.h"
#include "platform/render/image_codec.h"
#include "platform/render/offscreen_device_test_support.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "scenes_test/screen_taps.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::AudioListener;
using engine::Time;
using engine::Vector2;

// Photo mode in the town as the game ships it, driven through its buttons, a finger and the
// mouse on a 960 x 540 screen.
class TownPhotoMode : public ::testing::Test {
  protected:
    void SetUp() override {
        input.SetScreen(960, 540, 96);
        runtime().MediaStore().SetPicturesFolder(pictures.path());
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step(10);
        manager = test.world().FindFirst<PhotoModeManager>(true);
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->photoCam);
        hudCanvas = manager->hideOnPhotoMode.at(0).get();
        mainCamera = manager->hideOnPhotoMode.at(1).get();
        ASSERT_TRUE(hudCanvas && mainCamera);
    }

    engine::DesktopAndroidRuntime& runtime() {
        return test.engine().GetService<engine::DesktopAndroidRuntime>();
    }
    Vector2 Centre(const char* name) { return scene_test::ScreenCentre(test.world(), name); }
    void Tap(Vector2 at) { scene_test::Tap(test, input, at); }

    // Declared above `test` so that it is destroyed after it, and the engine does not outlive the
    // folder it writes to.
    engine::testing::TempFolder pictures;
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    PhotoModeManager* manager = nullptr;
    engine::GameObject* hudCanvas = nullptr;
    engine::GameObject* mainCamera = nullptr;
};

TEST_F(TownPhotoMode, TheRoundTripFreezesFramesAPhotoAndGivesEverythingBack) {
    engine::LogCapture log;
    OrbitPhotoCamera& rig = *manager->photoCam;
    engine::GameObject* truck = test.world().FindWithTag("Player");
    ASSERT_NE(truck, nullptr);

    Tap(Centre("PhotoButton"));
    ASSERT_TRUE(manager->isPhotoMode());
    EXPECT_EQ(Time::TimeScale(), 0);
    EXPECT_FALSE(hudCanvas->ActiveSelf());
    EXPECT_FALSE(mainCamera->ActiveSelf());
    EXPECT_TRUE(rig.gameObject()->ActiveSelf());
    EXPECT_EQ(rig.target, truck->transform());
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(AudioListener::volume(), 0);
    const engine::Vector3 parked = truck->transform()->position();

    // A finger orbits, the wheel zooms, the slider sets the field of view.
    const float yaw = rig.targetYaw(), distance = rig.targetDistance();
    input.TouchDown(1, {480, 300});
    test.Step();
    input.TouchMove(1, {600, 300});
    test.Step(20);
    input.TouchUp(1);
    test.Step();
    EXPECT_GT(rig.targetYaw(), yaw + 5);
    input.MoveMouse({480, 300});
    input.Scroll(2);
    test.Step();
    EXPECT_LT(rig.targetDistance(), distance);
    const Vector2 slider = Centre("FovSlider");
    input.TouchDown(2, slider);
    test.Step();
    input.TouchMove(2, slider + Vector2(150, 0));
    test.Step();
    input.TouchUp(2);
    test.Step();
    EXPECT_GT(rig.cam->fieldOfView, 50);
    EXPECT_LE(rig.cam->fieldOfView, 80);

    Tap(Centre("PhotoShutter"));
    ASSERT_TRUE(test.StepUntil([&] { return !manager->capturing(); }));
    const fs::path album = pictures.path() / "TrukNusantara";
    ASSERT_TRUE(fs::exists(album));
    const auto names = engine::testing::Listing(album);
    ASSERT_EQ(names.size(), 1u);
    const std::string bytes = engine::ReadFileBytes(album / names[0]).value_or("");
    engine::ImageCodec::Image image;
    std::string error;
    ASSERT_TRUE(engine::ImageCodec::Decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &image, &error))
        << error;
    EXPECT_EQ(image.width, 1920);
    EXPECT_EQ(image.height, 1080);
    EXPECT_TRUE(manager->photoCam->gameObject()->ActiveSelf());
    EXPECT_EQ(truck->transform()->position(), parked);

    Tap(Centre("PhotoExit"));
    EXPECT_FALSE(manager->isPhotoMode());
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_TRUE(hudCanvas->ActiveSelf());
    EXPECT_TRUE(mainCamera->ActiveSelf());
    EXPECT_FALSE(rig.gameObject()->ActiveSelf());
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

// The map's icons and route line belong to the minimap camera alone: a photo is the same
// whether they are there or not, while a camera that draws every layer would show them.
TEST_F(TownPhotoMode, APhotoNeverShowsTheMapsIconsOrRouteLine) {
    engine::testing::OffscreenDevice device;
    if (!device.ok())
        GTEST_SKIP() << "no offscreen OpenGL context: " << device.why();
    Tap(Centre("PhotoButton"));
    ASSERT_TRUE(manager->isPhotoMode());
    test.Step(30);  // the orbit settles on the truck
    engine::Camera& cam = *manager->photoCam->cam;
    const auto photo = [&] { return PhotoCapture::FromCamera(cam, 480, 270, 1).rgb; };

    const int icon = test.project().NameToLayer("MinimapIcon");
    const int route = test.project().NameToLayer("MinimapRoute");
    std::vector<engine::GameObject*> mapOnly;
    for (engine::Renderer* r : test.world().FindAll<engine::Renderer>(false))
        if (r->gameObject()->layer() == icon || r->gameObject()->layer() == route)
            mapOnly.push_back(r->gameObject());
    ASSERT_GE(mapOnly.size(), 2u) << "the truck's icon and the route line at least";

    // The check sees them: a camera of every layer draws them into the picture.
    const int mask = cam.cullingMask;
    cam.cullingMask = -1;
    const auto everything = photo();
    cam.cullingMask = mask;
    const auto with = photo();
    EXPECT_FALSE(everything == with);

    for (engine::GameObject* go : mapOnly)
        go->SetActive(false);
    EXPECT_TRUE(photo() == with) << "a map-only object shows in the photo";
}

}  // namespace
}  // namespace game
