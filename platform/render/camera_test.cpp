#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// Compares component by component with an absolute tolerance, so the same 0.001 applies to pixels,
// viewport fractions and world units.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        te_.engine().GetService<RenderSystem>().SetScreenSize(200, 100);
        cam_ = GameObject::Create("Cam")->AddComponent<Camera>();
    }
    TestEngine te_;
    Camera* cam_ = nullptr;
};

TEST_F(CameraTest, PerspectivePointsLandWhereTheFieldOfViewSays) {
    cam_->transform()->SetPosition({1, 2, 3});
    const float half = std::tan(30 * math::kDeg2Rad);
    ExpectNear(cam_->WorldToScreenPoint({1, 2, 13}), {100, 50, 10});
    // The top edge of a 60 degree view, and the right edge at aspect 2.
    ExpectNear(cam_->WorldToViewportPoint({1, 2 + 10 * half, 13}), {0.5f, 1, 10});
    ExpectNear(cam_->WorldToViewportPoint({1 + 20 * half, 2, 13}), {1, 0.5f, 10});
    // Behind the camera, z is negative.
    EXPECT_LT(cam_->WorldToScreenPoint({1, 2, -5}).z, 0);
}

TEST_F(CameraTest, TurnedCamerasLookAlongTheirForwardAxis) {
    cam_->transform()->SetEulerAngles({0, 90, 0});
    ExpectNear(cam_->WorldToScreenPoint({5, 0, 0}), {100, 50, 5});
    // Its right is world -z.
    EXPECT_GT(cam_->WorldToScreenPoint({5, 0, -1}).x, 100);
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheHeight) {
    cam_->orthographic = true;
    cam_->orthographicSize = 10;
    cam_->transform()->SetPosition({0, 50, 0});
    cam_->transform()->SetEulerAngles({90, 0, 0});
    ExpectNear(cam_->WorldToViewportPoint({0, 0, 10}), {0.5f, 1, 50});
    ExpectNear(cam_->WorldToViewportPoint({20, 0, 0}), {1, 0.5f, 50});
    ExpectNear(cam_->WorldToViewportPoint({0, 40, 0}), {0.5f, 0.5f, 10});
}

TEST_F(CameraTest, ViewportAndScreenPointsGoBackToTheWorld) {
    cam_->transform()->SetPositionAndRotation({3, 1, -2}, math::Euler(20, 35, 0));
    for (bool ortho : {false, true}) {
        cam_->orthographic = ortho;
        // z is the depth in front of the camera. The last point is the bottom right corner at 0.5,
        // a little beyond the near plane at 0.3.
        for (Vector3 v : {Vector3(0.5f, 0.5f, 4), Vector3(0.1f, 0.9f, 12), Vector3(1, 0, 0.5f)}) {
            SCOPED_TRACE(testing::Message() << "ortho " << ortho << " at " << v.x << "," << v.y);
            const Vector3 world = cam_->ViewportToWorldPoint(v);
            ExpectNear(cam_->WorldToViewportPoint(world), v);
            const Vector3 screen = cam_->ViewportToScreenPoint(v);
            ExpectNear(cam_->ScreenToWorldPoint(screen), world);
        }
    }
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneAndPassThroughThePoint) {
    cam_->transform()->SetPosition({0, 1, 0});
    const Ray centre = cam_->ScreenPointToRay({100, 50, 0});
    ExpectNear(centre.origin, {0, 1, 0.3f});
    ExpectNear(centre.direction, {0, 0, 1});
    const Ray corner = cam_->ScreenPointToRay({200, 100, 0});
    const Vector3 far_point = cam_->ViewportToWorldPoint({1, 1, 10});
    ExpectNear(corner.GetPoint(glm::distance(corner.origin, far_point)), far_point);
    cam_->orthographic = true;
    ExpectNear(cam_->ScreenPointToRay({0, 0, 0}).direction, {0, 0, 1});
}

// A tile's view: what the whole view shows in the window fills the tile's viewport, and the
// point and ray conversions follow the custom projection until it is reset.
TEST_F(CameraTest, AnOffCentreProjectionShowsItsWindowOfTheWholeView) {
    cam_->transform()->SetPositionAndRotation({3, 1, -2}, math::Euler(20, 35, 0));
    const Rect window{0.5f, 0.25f, 0.5f, 0.25f};
    for (bool ortho : {false, true}) {
        cam_->orthographic = ortho;
        cam_->ResetProjectionMatrix();
        const Matrix4 whole = cam_->ProjectionMatrix();
        const Vector3 inside = cam_->ViewportToWorldPoint({0.8f, 0.45f, 7});
        const Vector3 corner = cam_->ViewportToWorldPoint({0.5f, 0.25f, 3});
        cam_->SetProjectionMatrix(Camera::OffCentreProjection(whole, window));
        EXPECT_TRUE(cam_->HasCustomProjection());
        for (auto [world, tile] :
             {std::pair{inside, Vector3(0.6f, 0.8f, 7)}, std::pair{corner, Vector3(0, 0, 3)}}) {
            SCOPED_TRACE(testing::Message() << "ortho " << ortho << " at " << tile.x);
            ExpectNear(cam_->WorldToViewportPoint(world), tile);
            ExpectNear(cam_->ViewportToWorldPoint(tile), world);
            const Ray ray = cam_->ViewportPointToRay(tile);
            ExpectNear(ray.GetPoint(glm::distance(ray.origin, world)), world);
        }
        cam_->ResetProjectionMatrix();
        EXPECT_FALSE(cam_->HasCustomProjection());
        ExpectNear(cam_->WorldToViewportPoint(inside), {0.8f, 0.45f, 7});
    }
    // The whole window is the whole view.
    const Matrix4 p = cam_->ProjectionMatrix();
    EXPECT_EQ(Camera::OffCentreProjection(p, {0, 0, 1, 1}), p);
}

TEST_F(CameraTest, ViewportRectAndTargetSetThePixels) {
    cam_->rect = Rect{0.5f, 0, 0.5f, 0.5f};
    EXPECT_EQ(cam_->PixelRect(), (RectInt{100, 0, 100, 50}));
    EXPECT_FLOAT_EQ(cam_->aspect(), 2);
    cam_->targetTexture = Ref(NewAsset<RenderTexture>(64, 64, 0));
    EXPECT_EQ(cam_->PixelRect(), (RectInt{32, 0, 32, 32}));
    cam_->rect = Rect{2, 2, 1, 1};
    EXPECT_TRUE(cam_->PixelRect().empty());
    EXPECT_FLOAT_EQ(cam_->aspect(), 1);
}

TEST_F(CameraTest, BrokenValuesStillGiveFiniteMatrices) {
    cam_->fieldOfView = 0;
    cam_->nearClipPlane = -1;
    cam_->farClipPlane = -5;
    const Matrix4 p = cam_->ProjectionMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(std::isfinite(p[c][r]));
    cam_->orthographic = true;
    cam_->orthographicSize = 0;
    const Vector3 v = cam_->WorldToViewportPoint({0, 0, 1});
    EXPECT_TRUE(std::isfinite(v.x));
}

TEST(CullingMaskTest, LayersInAndOutOfTheMask) {
    struct Case {
        int layer;
        int mask;
        bool seen;
    };
    // INT32_MIN has just bit 31 set, which is also the sign bit. Layers -1 and 32 have no bit in a
    // 32-bit mask and are refused even when the mask is all ones.
    const Case cases[] = {
        {0, -1, true},      {31, -1, true},          {5, 0, false},         {8, 1 << 8, true},
        {9, 1 << 8, false}, {31, INT32_MIN, true},   {0, INT32_MIN, false}, {-1, -1, false},
        {32, -1, false},    {3, (1 << 3) | 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Camera::LayerInMask(c.layer, c.mask), c.seen)
            << "layer " << c.layer << " mask " << c.mask;
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = GameObject::Create("A")->AddComponent<Camera>();
    Camera* b = GameObject::Create("B")->AddComponent<Camera>();
    a->gameObject()->SetTag("MainCamera");
    b->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), a);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    a->SetEnabled(true);
    EXPECT_EQ(Camera::main(), a);
    EXPECT_EQ(Camera::AllCameras().size(), 2u);
}

TEST(CameraDataTest, SceneDataSetsTheCamera) {
    const auto root =
        std::filesystem::temp_directory_path() / ("render-camera-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "data");
    std::ofstream(root / "project.json") << R"({"scenes": ["Map"],
        "layers": {"8": "MinimapIcon", "9": "MinimapRoute"}})";
    std::ofstream(root / "data/MapTarget.json")
        << R"({"type": "RenderTexture", "fields": {"width": 128, "height": 64, "depth": 0}})";
    std::ofstream(root / "scenes/Map.json") << R"({"objects": [{"name": "MapCam",
        "components": [{"type": "Camera", "fields": {"orthographic": true,
        "orthographicSize": 60, "cullingMask": ["Default", "MinimapIcon", "MinimapRoute"],
        "clearFlags": "SolidColor", "backgroundColor": "#204060", "depth": -2,
        "rect": [0, 0, 1, 0.5], "targetTexture": {"asset": "data/MapTarget.json"},
        "cullingMaskTypo": 1}}]}]})";
    Log::SetTerminalOutput(false);
    LogCapture log;
    {
        TestEngine te(TestEngineOptions{root, "project.json"});
        ASSERT_TRUE(te.LoadScene("Map"));
        auto* cam = te.world().FindByName("MapCam")->GetComponent<Camera>();
        ASSERT_NE(cam, nullptr);
        EXPECT_TRUE(cam->orthographic);
        EXPECT_FLOAT_EQ(cam->orthographicSize, 60);
        EXPECT_EQ(cam->cullingMask, (1 << 0) | (1 << 8) | (1 << 9));
        EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
        EXPECT_EQ(ToColor32(cam->backgroundColor), (Color32{0x20, 0x40, 0x60, 255}));
        EXPECT_EQ(cam->rect, (Rect{0, 0, 1, 0.5f}));
        ASSERT_TRUE(cam->targetTexture);
        EXPECT_EQ(cam->targetTexture->width(), 128);
        EXPECT_EQ(cam->targetTexture->depth(), 0);
        EXPECT_EQ(cam->PixelRect(), (RectInt{0, 0, 128, 32}));
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Log::SetTerminalOutput(true);
    std::filesystem::remove_all(root);
}

// Layers only the map's camera draws: every other camera, from scene data or code, leaves them
// out unless its own mask names them.
TEST(CameraDataTest, TheProjectsHiddenLayersStayOutOfDefaultMasks) {
    const auto root =
        std::filesystem::temp_directory_path() / ("render-hidden-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "project.json") << R"({"scenes": ["Map"],
        "layers": {"8": "MinimapIcon", "9": "MinimapRoute", "10": "Road"},
        "cameraHiddenLayers": ["MinimapIcon", "MinimapRoute"]})";
    std::ofstream(root / "scenes/Map.json") << R"({"objects": [
        {"name": "World", "components": [{"type": "Camera"}]},
        {"name": "Numbered", "components": [{"type": "Camera", "fields": {"cullingMask": -1}}]},
        {"name": "Map", "components": [{"type": "Camera",
            "fields": {"cullingMask": ["Road", "MinimapIcon", "MinimapRoute"]}}]}]})";
    {
        TestEngine te(TestEngineOptions{root, "project.json"});
        ASSERT_TRUE(te.LoadScene("Map"));
        const auto mask = [&](const char* name) {
            return te.world().FindByName(name)->GetComponent<Camera>()->cullingMask;
        };
        const int hidden = (1 << 8) | (1 << 9);
        EXPECT_EQ(mask("World"), ~hidden);
        EXPECT_EQ(mask("Numbered"), -1) << "a mask in the data is taken as it stands";
        EXPECT_EQ(mask("Map"), (1 << 8) | (1 << 9) | (1 << 10));
        auto* made = GameObject::Create("Made in code")->AddComponent<Camera>();
        EXPECT_EQ(made->cullingMask, ~hidden);
        EXPECT_TRUE(made->SeesLayer(0));
        EXPECT_TRUE(made->SeesLayer(10));
        EXPECT_FALSE(made->SeesLayer(8));
        EXPECT_FALSE(made->SeesLayer(9));
    }
    EXPECT_EQ(Camera::DefaultCullingMask(), -1) << "without an engine: every layer";
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace engine
