#include "platform/app/application.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A camera clearing to red and an overlay canvas with a green panel in the lower-left corner
// and a white label across the top.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Camera", "components": [
      {"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [1, 0, 0, 1]}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
          "pivot": [0, 0], "anchoredPosition": [0, 0], "sizeDelta": [40, 30]}},
        {"type": "Image", "fields": {"color": [0, 1, 0, 1]}}]},
      {"name": "Label", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1],
          "pivot": [0.5, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 30]}},
        {"type": "Text", "fields": {"text": "WWWWWWWW", "fontSize": 24,
          "color": [1, 1, 1, 1], "alignment": "MiddleCenter"}}]}
    ]}
  ]
})";

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side out of each
        // other's folders. Leftovers under the same name are cleared before the project is
        // written.
        root_ = fs::temp_directory_path() /
                ("app_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets" / "scenes");
        std::ofstream(root_ / "assets" / "project.json") << R"({"scenes": ["Shot"]})";
        std::ofstream(root_ / "assets" / "scenes" / "Shot.json") << kScene;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The data folder lies under the test's own root too, so the user's real preferences are not
    // touched. No frame limit is set here: a test that calls Run must set max_frames, or Run has
    // no limit to stop at.
    ApplicationOptions Options() {
        ApplicationOptions o;
        o.assets_root = root_ / "assets";
        o.data_folder = root_ / "data";
        o.headless = true;
        o.width = 160;
        o.height = 90;
        return o;
    }

    fs::path root_;
};

// First: once video runs in this process the driver can't be swapped.
TEST_F(ApplicationTest, WithoutOpenGLItRunsUndrawnAndTheScreenshotFails) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "video already started in this process";
    // Copied into a string because the setenv below may invalidate the pointer getenv returned; a
    // null pointer means the variable was unset and has to be unset again.
    const char* before = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    LogCapture log;
    ApplicationOptions o = Options();
    o.max_frames = 2;
    o.screenshot = root_ / "out" / "shot.png";
    // Kept outside the block so the exit code outlives the application, which is destroyed before
    // the driver variable is put back.
    int code = 0;
    {
        Application app(o);
        ASSERT_TRUE(app.Start());
        EXPECT_EQ(app.device(), nullptr);
        code = app.Run();
        EXPECT_EQ(app.engine().time().frame_count, 2);
    }
    if (before)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "running without drawing"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "without a graphics device"));
    // Both frames ran without a device, so the 1 comes from the screenshot that could not be
    // written.
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(fs::exists(o.screenshot));
}

TEST_F(ApplicationTest, HeadlessRunsFramesAndWritesAScreenshotThatDecodes) {
    ApplicationOptions o = Options();
    o.max_frames = 3;
    o.screenshot = root_ / "out" / "shot.png";
    Application app(o);
    ASSERT_TRUE(app.Start());
    if (!app.device())
        GTEST_SKIP() << "no offscreen OpenGL context";
    EXPECT_EQ(app.engine().GetService<RenderSystem>().ScreenWidth(), 160);
    app.RequestScreenshot(root_ / "first.png");
    ASSERT_EQ(app.Run(), 0);
    EXPECT_TRUE(fs::exists(root_ / "first.png"));
    EXPECT_EQ(app.engine().time().frame_count, 3);

    std::string error;
    const auto bytes = ReadFileBytes(o.screenshot, &error);
    ASSERT_TRUE(bytes) << error;
    ImageCodec::Image image;
    ASSERT_TRUE(ImageCodec::Decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), &image, &error))
        << error;
    ASSERT_EQ(image.width, 160);
    ASSERT_EQ(image.height, 90);
    auto at = [&](int x, int y) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(80, 40), (std::array<int, 4>{255, 0, 0, 255}));  // the camera's colour
    EXPECT_EQ(at(10, 10), (std::array<int, 4>{0, 255, 0, 255}));  // the panel
    int white = 0;
    for (int y = 60; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            white += at(x, y)[1] > 200 && at(x, y)[0] > 200;
    EXPECT_GT(white, 100);  // the label's glyphs

    // The last frame can still be read after Run.
    const fs::path again = root_ / "again.png";
    EXPECT_TRUE(app.SaveScreenshot(again));
    const auto second = ReadFileBytes(again);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *bytes);
}

TEST_F(ApplicationTest, AScreenshotThatCantBeWrittenFailsTheRun) {
    ApplicationOptions o = Options();
    o.max_frames = 1;
    // A file where the folder should be.
    std::ofstream(root_ / "blocker") << "x";
    o.screenshot = root_ / "blocker" / "shot.png";
    Application app(o);
    ASSERT_TRUE(app.Start());
    if (!app.device())
        GTEST_SKIP() << "no offscreen OpenGL context";
    LogCapture log;
    EXPECT_EQ(app.Run(), 1);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "Screenshot"));
}

// A loading overlay brings the start scene in some frames after the first.
TEST_F(ApplicationTest, TheLimitsCountFromTheFrameTheStartSceneCameIn) {
    ApplicationOptions o = Options();
    o.max_frames = 2;
    o.screenshot = root_ / "shot.png";
    Application* running = nullptr;
    o.load_start_scene = [&](const std::string& scene) {
        running->engine().scenes().SetPreparationFrames(10);
        return running->engine().scenes().LoadSceneAsync(scene) != nullptr;
    };
    Application app(o);
    running = &app;
    ASSERT_TRUE(app.Start());
    if (!app.device())
        GTEST_SKIP() << "no offscreen OpenGL context";
    EXPECT_NE(app.engine().world().ActiveScene().name, "Shot");
    ASSERT_EQ(app.Run(), 0);
    EXPECT_EQ(app.engine().world().ActiveScene().name, "Shot");
    EXPECT_GT(app.engine().time().frame_count, 10);
    const auto bytes = ReadFileBytes(o.screenshot);
    ASSERT_TRUE(bytes);
    ImageCodec::Image image;
    ASSERT_TRUE(ImageCodec::Decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), &image,
        nullptr));
    const uint8_t* centre = &image.rgba[(static_cast<size_t>(40) * image.width + 80) * 4];
    EXPECT_EQ(centre[0], 255) << "the scene's camera drew the last frame";
}

TEST_F(ApplicationTest, AStartSceneThatFailsInALaterFrameFailsTheRunWithItsError) {
    struct Case {
        const char* what;
        std::string scene;
    };
    for (const Case& c : {Case{"truncated", std::string(kScene).substr(0, 60)},
                          Case{"missing file", ""}, Case{"no objects", R"({"objects": 5})"}}) {
        SCOPED_TRACE(c.what);
        const fs::path file = root_ / "assets" / "scenes" / "Shot.json";
        fs::remove(file);
        if (!c.scene.empty())
            std::ofstream(file) << c.scene;
        ApplicationOptions o = Options();
        o.max_frames = 1;  // not reached before the scene came in
        o.load_start_scene = [](const std::string& scene) {
            return SceneManager::LoadSceneAsync(scene) != nullptr;
        };
        LogCapture log;
        Application app(o);
        ASSERT_TRUE(app.Start());
        EXPECT_EQ(app.Run(), 1);
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, "Scene 'Shot' "));
        EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                      "[App] The start scene 'Shot' couldn't be loaded: "));
    }
}

TEST_F(ApplicationTest, ASecondGameOnTheSameDataFolderIsRefused) {
    Application first(Options());
    ASSERT_TRUE(first.Start());
    LogCapture log;
    {
        Application second(Options());
        EXPECT_FALSE(second.Start());
        EXPECT_EQ(second.Run(), 1);
    }
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "[App] The data folder " +
                                                       (root_ / "data").string() +
                                                       " is in use: another copy of the game is "
                                                       "running on it"));
    EXPECT_EQ(&first.engine(), &Engine::Current()) << "the first game runs on undisturbed";
}

}  // namespace
}  // namespace engine
