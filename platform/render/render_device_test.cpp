#include "platform/render/render_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// The side of the screen in pixels. Some tests name pixels that follow from 64, such as 31 and 32
// on either side of the middle seam, so a new size means new numbers there.
constexpr int kSize = 64;

// The static flag keeps the warning to one per process, while the null result still lets the
// caller skip its own test. The reason is read when there is no context, so why must not be null.
GlContext* SharedContext(std::string* why) {
    GlContext* context = GlContext::SharedOffscreen(kSize, kSize, why);
    static bool warned = false;
    if (!context && !warned) {
        warned = true;
        Log::Warning("[Test] No OpenGL context, pixel tests are skipped: " + *why);
    }
    return context;
}

// Channels are compared one by one and their differences do not add up: with tolerance 2, (253, 2,
// 0, 255) is near (255, 0, 0, 255), but (252, 0, 0, 255) is not.
bool Near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

::testing::AssertionResult PixelIs(Color32 got, Color32 want, int tolerance = 2) {
    if (Near(got, want, tolerance))
        return ::testing::AssertionSuccess();
    // The casts make the channels print as numbers; a byte-sized value would be streamed as a
    // character.
    return ::testing::AssertionFailure()
           << "pixel (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", "
           << int(got.a) << "), wanted (" << int(want.r) << ", " << int(want.g) << ", "
           << int(want.b) << ", " << int(want.a) << ")";
}

class RenderDeviceTest : public ::testing::Test {
  protected:
    // A skip or a fatal failure here keeps the test body from running, but TearDown still runs,
    // possibly with no device.
    void SetUp() override {
        std::string why;
        if (!SharedContext(&why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device_ = RenderDevice::Create(&why);
        ASSERT_NE(device_, nullptr) << why;
        // AttachDevice hands the stored screen size to the device, so with the size set first the
        // device starts at 64 x 64.
        system().SetScreenSize(kSize, kSize);
        system().AttachDevice(device_.get());
    }
    void TearDown() override {
        // The system keeps a plain pointer to the device and uses it again in its own destructor,
        // so it has to let go before the device is destroyed.
        if (device_)
            system().AttachDevice(nullptr);
        device_.reset();
    }

    RenderSystem& system() { return te_.engine().GetService<RenderSystem>(); }

    Material* Paint(Color color, const char* shader = "Unlit") {
        auto* m = NewAsset<Material>(Shader::Find(shader));
        m->SetColor(color);
        return m;
    }
    MeshRenderer* Box(Vector3 position, Material* material,
                      PrimitiveType type = PrimitiveType::Cube) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->SetPosition(position);
        go->AddComponent<MeshFilter>()->sharedMesh = Ref<Mesh>(Mesh::Builtin(type));
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(material);
        return r;
    }
    Camera* ScreenCamera(Color background = Color(0, 0, 0.5f, 1)) {
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = background;
        return cam;
    }
    // A pixel of the active target (none: the screen).
    Color32 Pixel(int x, int y) {
        Texture2D t(1, 1, TextureFormat::RGBA32, false);
        EXPECT_TRUE(t.ReadPixels({x, y, 1, 1}, 0, 0));
        return t.GetPixels32()[0];
    }

    // Declared before device_, so it is destroyed after it.
    TestEngine te_;
    std::unique_ptr<RenderDevice> device_;
};

TEST_F(RenderDeviceTest, ABoxInFrontOfTheCameraCoversTheCentre) {
    Camera* cam = ScreenCamera();
    Box({0, 0, 5}, Paint(Color::red()));
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 0, 0, 255}));
    // The corner lies outside the box, so it must still show the cleared background.
    EXPECT_TRUE(PixelIs(Pixel(1, 1), {0, 0, 128, 255}));
}

TEST_F(RenderDeviceTest, TheLitShaderKeepsTheBoxColourFacingTheSun) {
    Camera* cam = ScreenCamera();
    // Red is 0.6 * 255 = 153 and green and blue are 25.5 each. The checks below therefore ask for
    // a face about as bright as its material, with green well under a third of red and close to
    // blue.
    Box({0, 0, 5}, Paint(Color(0.6f, 0.1f, 0.1f, 1), "Standard"));
    GameObject::Create("Sun")->AddComponent<Light>();  // shines along +z, onto the face we see
    cam->Render();
    const Color32 lit = Pixel(kSize / 2, kSize / 2);
    EXPECT_GT(lit.r, 150);
    EXPECT_LT(lit.g, lit.r / 3);
    EXPECT_NEAR(lit.g, lit.b, 2);
}

TEST_F(RenderDeviceTest, AnOrthographicCameraDrawsIntoItsTarget) {
    auto* target = NewAsset<RenderTexture>(32, 32, 16);
    auto* cam = GameObject::Create("Map")->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    cam->targetTexture = Ref(target);
    cam->transform()->SetPosition({0, 20, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});
    Box({0, 0, 0}, Paint(Color::green()));
    te_.Step();

    RenderTexture::SetActive(target);
    EXPECT_TRUE(PixelIs(Pixel(16, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(Pixel(1, 30), {0, 0, 0, 255}));
    RenderTexture::SetActive(nullptr);

    // Shown on the screen like a raw image shows it.
    system().overlay_phase.push_back([&](OverlayDrawList& list) {
        list.AddRect({0, 0, kSize, kSize}, Color::white(), target);
    });
    te_.Step();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(Pixel(2, kSize - 3), {0, 0, 0, 255}));
}

// A screen camera shows a target drawn by another camera in the same frame: every camera's
// items are gathered before any is drawn, and the targets are still drawn first.
TEST_F(RenderDeviceTest, AScreenCameraShowsWhatATargetCameraDrewThisFrame) {
    auto* target = NewAsset<RenderTexture>(32, 32, 16);
    auto* map = GameObject::Create("Map")->AddComponent<Camera>();
    map->clearFlags = CameraClearFlags::SolidColor;
    map->backgroundColor = Color::black();
    map->targetTexture = Ref(target);
    map->transform()->SetPosition({100, 0, -5});
    Material* seen = Paint(Color::green());
    Box({100, 0, 0}, seen)->transform()->SetLocalScale({20, 20, 1});
    ScreenCamera();
    Material* screen = Paint(Color::white());
    screen->SetMainTexture(target);
    Box({0, 0, 2}, screen)->transform()->SetLocalScale({4, 4, 1});
    te_.Step();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {0, 255, 0, 255}));
    seen->SetColor(Color::red());
    te_.Step();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 0, 0, 255}));
}

TEST_F(RenderDeviceTest, TheCullingMaskHidesALayer) {
    Camera* cam = ScreenCamera();
    MeshRenderer* box = Box({0, 0, 5}, Paint(Color::red()));
    box->gameObject()->SetLayer(8);
    cam->cullingMask = ~(1 << 8);
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {0, 0, 128, 255}));
    cam->cullingMask = 1 << 8;
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 0, 0, 255}));
}

TEST_F(RenderDeviceTest, WhatTheCameraCannotSeeIsNotSubmitted) {
    ScreenCamera();
    Box({0, 0, 5}, Paint(Color::red()));
    Box({0, 0, -5}, Paint(Color::green()));   // behind the camera
    Box({-40, 0, 5}, Paint(Color::green()));  // far off to the left
    te_.Step();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 0, 0, 255}));
    const RenderStats& stats = system().LastFrameStats();
    EXPECT_EQ(stats.visible, 1);
    EXPECT_EQ(stats.culled, 2);
    EXPECT_EQ(stats.draw_calls, 1);
    EXPECT_EQ(stats.triangles, 12);
}

TEST_F(RenderDeviceTest, ALineRendererDrawsItsSegment) {
    Camera* cam = ScreenCamera();
    auto* line = GameObject::Create("Route")->AddComponent<LineRenderer>();
    line->SetPositions({{-2, 0, 5}, {2, 0, 5}});
    line->SetWidth(0.4f);
    line->numCapVertices = 4;
    line->SetSharedMaterial(Paint(Color::yellow(), "Lines"));
    cam->Render();
    const Color32 yellow = ToColor32(Color::yellow());
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), yellow));
    EXPECT_TRUE(PixelIs(Pixel(kSize / 4, kSize / 2), yellow));
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2 + 8), {0, 0, 128, 255}));
    EXPECT_TRUE(PixelIs(Pixel(2, kSize / 2), {0, 0, 128, 255}));
}

TEST_F(RenderDeviceTest, EveryEnabledCameraDrawsInDepthOrder) {
    Camera* back = ScreenCamera(Color::blue());
    back->depth = 0;
    Camera* front = ScreenCamera(Color::red());
    front->depth = 1;
    // The red camera covers only the left half. With the higher depth it draws last and stays
    // visible there; with depth -1 it draws first and the blue camera's full-screen clear covers
    // it.
    front->rect = Rect{0, 0, 0.5f, 1};
    te_.Step();
    EXPECT_TRUE(PixelIs(Pixel(8, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(Pixel(kSize - 8, 8), {0, 0, 255, 255}));
    front->depth = -1;
    te_.Step();
    EXPECT_TRUE(PixelIs(Pixel(8, 8), {0, 0, 255, 255}));
}

TEST_F(RenderDeviceTest, TransparentDrawsBlendOverOpaqueOnes) {
    Camera* cam = ScreenCamera();
    Box({0, 0, 8}, Paint(Color::red()));
    Material* glass = Paint(Color(1, 1, 1, 0.5f));
    glass->SetRenderQueue(3000);
    MeshRenderer* pane = Box({0, 0, 4}, glass, PrimitiveType::Quad);
    pane->transform()->SetLocalScale({3, 3, 1});
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 128, 128, 255}, 3));
}

TEST_F(RenderDeviceTest, BlocksAndOwnCopiesChangeOneRendererOnly) {
    Camera* cam = ScreenCamera();
    Material* shared = Paint(Color::red());
    MeshRenderer* left = Box({-1.2f, 0, 5}, shared);
    MeshRenderer* right = Box({1.2f, 0, 5}, shared);
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::green());
    left->SetPropertyBlock(block, 0);
    right->material()->SetColor(Color::blue());
    cam->Render();
    const int left_x = static_cast<int>(cam->WorldToScreenPoint({-1.2f, 0, 4.5f}).x);
    const int right_x = static_cast<int>(cam->WorldToScreenPoint({1.2f, 0, 4.5f}).x);
    EXPECT_TRUE(PixelIs(Pixel(left_x, kSize / 2), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(Pixel(right_x, kSize / 2), {0, 0, 255, 255}));
    EXPECT_EQ(shared->color(), Color::red());
}

TEST_F(RenderDeviceTest, TexturesUploadAgainWhenChangedAndShowNothingOnceDestroyed) {
    Camera* cam = ScreenCamera();
    auto* texture = NewAsset<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    texture->SetPixels(std::vector<Color>(4, Color(0, 1, 0, 1)));
    texture->Apply();
    Material* m = Paint(Color::white());
    m->SetMainTexture(texture);
    Box({0, 0, 5}, m);
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {0, 255, 0, 255}));

    texture->SetPixels(std::vector<Color>(4, Color(1, 0, 1, 1)));
    texture->Apply();
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 0, 255, 255}));

    Destroy(texture);
    cam->Render();
    EXPECT_TRUE(PixelIs(Pixel(kSize / 2, kSize / 2), {255, 255, 255, 255}));
}

TEST_F(RenderDeviceTest, AGpuCopyOfANonReadableTextureCanBeReadBack) {
    auto* source = NewAsset<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    source->SetPixels32(
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    source->Apply(false, true);
    RenderTexture* previous = NewAsset<RenderTexture>(4, 4, 0);
    RenderTexture::SetActive(previous);

    RenderTexture* temp = RenderTexture::GetTemporary(2, 2);
    Graphics::Blit(source, temp);
    EXPECT_EQ(RenderTexture::active(), previous);
    RenderTexture::SetActive(temp);
    Texture2D copy(2, 2, TextureFormat::RGBA32, false);
    ASSERT_TRUE(copy.ReadPixels({0, 0, 2, 2}, 0, 0, false));
    copy.Apply(false);
    RenderTexture::SetActive(previous);
    RenderTexture::ReleaseTemporary(temp);
    const std::vector<Color32> px = copy.GetPixels32();
    EXPECT_TRUE(PixelIs(px[0], {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(px[1], {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(px[2], {0, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(px[3], {255, 255, 255, 255}));
}

TEST_F(RenderDeviceTest, AScreenshotWrittenAsPngReadsBackTheSame) {
    Camera* cam = ScreenCamera(Color(0.2f, 0.6f, 0.3f, 1));
    Box({0.5f, 0.3f, 4}, Paint(Color(0.9f, 0.5f, 0.1f, 1), "Standard"), PrimitiveType::Sphere);
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, 30, 0});
    te_.Step();
    (void)cam;
    Texture2D shot(kSize, kSize, TextureFormat::RGB24, false);
    ASSERT_TRUE(shot.ReadPixels({0, 0, kSize, kSize}, 0, 0, false));
    shot.Apply(false);
    const std::vector<uint8_t> png = shot.EncodeToPNG();
    Texture2D back(2, 2, TextureFormat::RGB24, false);
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.GetPixels32(), shot.GetPixels32());
    // The sphere is there: not every pixel is the background.
    const std::vector<Color32> px = shot.GetPixels32();
    EXPECT_TRUE(std::any_of(px.begin(), px.end(), [&](Color32 c) { return c != px.front(); }));
}

TEST_F(RenderDeviceTest, ResourcesOfDestroyedAssetsAreReleased) {
    Camera* cam = ScreenCamera();
    auto* mesh = NewAsset<Mesh>();
    mesh->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
    mesh->SetTriangles({0, 1, 2});
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    MeshRenderer* r = Box({0, 0, 3}, Paint(Color::red()));
    r->GetComponent<MeshFilter>()->sharedMesh = Ref<Mesh>(mesh);
    cam->Render();
    const size_t meshes = device_->MeshCount();
    Destroy(mesh);
    te_.Step();
    EXPECT_EQ(device_->MeshCount(), meshes - 1);
}

// The world's picture under the quality level: drawn at the render scale with the level's
// anti-aliasing and stretched over the screen, the interface drawn over it at full resolution.
class WorldPictureTest : public RenderDeviceTest {
  protected:
    QualitySettings& quality() { return te_.engine().GetService<QualitySettings>(); }

    // One level with these values, current.
    void Level(int antiAliasing, float factor) {
        te_.project().sections["quality"] =
            R"({"levels": [{"name": "Uji", "antiAliasing": )" + std::to_string(antiAliasing) +
            R"(, "resolutionScalingFixedDPIFactor": )" + std::to_string(factor) + "}]}";
        quality().Read(te_.project());
    }
    Camera* SolidCamera(Color color, Rect rect) {
        Camera* cam = ScreenCamera(color);
        cam->rect = rect;
        return cam;
    }
    // A row of the screen as drawn.
    std::vector<Color32> Row(int y) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(system().ReadTarget(nullptr, {0, y, kSize, 1}, &rgba));
        std::vector<Color32> row(kSize);
        for (int x = 0; x < kSize && rgba.size() == kSize * 4u; ++x)
            row[x] = {rgba[x * 4], rgba[x * 4 + 1], rgba[x * 4 + 2], rgba[x * 4 + 3]};
        return row;
    }
    // A red camera on the left half, a blue one on the right, a one-pixel white interface line
    // at x 40.
    void DrawHalvesAndLine() {
        SolidCamera(Color(1, 0, 0, 1), {0, 0, 0.5f, 1});
        SolidCamera(Color(0, 0, 1, 1), {0.5f, 0, 0.5f, 1});
        system().overlay_phase.push_back([](OverlayDrawList& list) {
            list.AddRect({40, 0, 1, kSize}, Color::white());
        });
        system().RenderFrame();
    }
    // Pixels of a white, tilted box on black that are neither black nor white.
    int EdgeShades() {
        ScreenCamera(Color(0, 0, 0, 1));
        MeshRenderer* box = Box({0, 0, 5}, Paint(Color::white()));
        box->transform()->SetEulerAngles({0, 0, 30});
        box->transform()->SetLocalScale({2, 2, 2});
        system().RenderFrame();
        int shades = 0;
        for (int y = 0; y < kSize; ++y)
            for (const Color32& c : Row(y))
                shades += c.r > 8 && c.r < 247;
        return shades;
    }
};

TEST_F(WorldPictureTest, TheFactorSetsTheWorldPictureSizeAndCamerasKeepScreenPixels) {
    Level(1, 0.5f);
    SolidCamera(Color(1, 0, 0, 1), {0, 0, 1, 1});
    system().RenderFrame();
    const RenderDevice::WorldPictureInfo world = device_->world_picture();
    EXPECT_TRUE(world.offscreen);
    EXPECT_EQ(world.width, kSize / 2);
    EXPECT_EQ(world.height, kSize / 2);
    EXPECT_EQ(Camera::AllCameras().front()->PixelWidth(), kSize);

    // At factor 1 without anti-aliasing the cameras draw straight to the screen.
    quality().SetFactor(1);
    system().RenderFrame();
    EXPECT_FALSE(device_->world_picture().offscreen);
    EXPECT_EQ(device_->world_picture().width, kSize);
}

TEST_F(WorldPictureTest, AScreenDenserThanTheTargetDpiDrawsFewerPixels) {
    Level(1, 1);
    system().screen_dpi = quality().TargetDpi() * 2;
    EXPECT_EQ(system().world_picture_size().width, kSize / 2);
    system().screen_dpi = quality().TargetDpi() / 2;  // never above the screen's own
    EXPECT_EQ(system().world_picture_size().width, kSize);
}

TEST_F(WorldPictureTest, AtFullResolutionTheHalvesMeetSharply) {
    Level(1, 1);
    DrawHalvesAndLine();
    const std::vector<Color32> row = Row(kSize / 2);
    EXPECT_EQ(row[31].r, 255);
    EXPECT_EQ(row[31].b, 0);
    EXPECT_EQ(row[32].b, 255);
    EXPECT_EQ(row[40].g, 255);
}

TEST_F(WorldPictureTest, AtHalfResolutionTheWorldBlursButTheInterfaceStaysSharp) {
    Level(1, 0.5f);
    DrawHalvesAndLine();
    const std::vector<Color32> row = Row(kSize / 2);
    // The half-size picture stretched bilinearly: the pixels at the seam mix both colours.
    EXPECT_GT(row[31].b, 30);
    EXPECT_LT(row[31].r, 230);
    EXPECT_GT(row[32].r, 30);
    // Far from the seam each half keeps its colour.
    EXPECT_EQ(row[5].r, 255);
    EXPECT_EQ(row[60].b, 255);
    // The one-pixel line is drawn at the screen's resolution, over the stretched picture.
    EXPECT_EQ(row[40].r, 255);
    // Green tells the line from the world: white has 255 and both halves have 0. Pixels 39 and 41
    // would pick up some green if the line had been stretched too.
    EXPECT_EQ(row[40].g, 255);
    EXPECT_EQ(row[39].g, 0);
    EXPECT_EQ(row[41].g, 0);
    EXPECT_EQ(row[39].b, 255);
}

// Where no camera draws, the world's picture is black, frame after frame: what a camera drew
// there the frame before does not show through, nor when no camera draws at all.
TEST_F(WorldPictureTest, WhereNoCameraDrawsThePictureStaysBlack) {
    const struct {
        int anti_aliasing;
        float factor;
    } cases[] = {{1, 0.5f}, {4, 1}, {4, 0.5f}};
    const Color32 red{255, 0, 0, 255}, black{0, 0, 0, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.anti_aliasing) + " samples at " + std::to_string(c.factor));
        Level(c.anti_aliasing, c.factor);
        Camera* cam = SolidCamera(Color(1, 0, 0, 1), {0, 0, 1, 1});
        system().RenderFrame();
        EXPECT_TRUE(device_->world_picture().offscreen);
        EXPECT_TRUE(PixelIs(Row(kSize / 2)[kSize - 4], red));
        cam->rect = {0, 0, 0.5f, 1};
        system().RenderFrame();
        std::vector<Color32> row = Row(kSize / 2);
        EXPECT_TRUE(PixelIs(row[4], red));
        EXPECT_TRUE(PixelIs(row[kSize - 4], black));
        cam->SetEnabled(false);
        system().RenderFrame();
        row = Row(kSize / 2);
        EXPECT_TRUE(PixelIs(row[4], black));
        EXPECT_TRUE(PixelIs(row[kSize - 4], black));
        Destroy(cam->gameObject());
        te_.Step();
    }
}

TEST_F(WorldPictureTest, WithoutAntiAliasingEdgesAreHard) {
    Level(1, 1);
    // With one sample a pixel is either inside the box or outside it, so no shade between black
    // and white can appear.
    EXPECT_EQ(EdgeShades(), 0);
}

TEST_F(WorldPictureTest, AntiAliasingShadesTheEdges) {
    Level(4, 1);
    // Four samples let an edge pixel be covered by a quarter, a half or three quarters, about 64,
    // 128 or 191, all well inside the counted range.
    EXPECT_GT(EdgeShades(), 10);
    EXPECT_TRUE(device_->world_picture().offscreen);
    // More than one sample forces an offscreen picture even at full size. The count is not
    // compared with 4, because the device clamps it to what the driver takes.
    EXPECT_GT(device_->world_picture().samples, 1);
}

TEST_F(WorldPictureTest, AntiAliasingAtASmallerScaleIsResolvedAndStretched) {
    Level(4, 0.5f);
    EXPECT_GT(EdgeShades(), 10);
    EXPECT_EQ(device_->world_picture().width, kSize / 2);
}

}  // namespace
}  // namespace engine
