#include "photo/photo_capture.h"

#include <gtest/gtest.h>

#include <memory>

#include "photo/media_store_saver.h"
#include "photo/photo_mode_manager.h"
#include "photo/photo_test_scene.h"
#include "platform/core/files.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_codec.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_asset.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture_2d.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::MediaValue;
using engine::Vector3;

constexpr int kW = 40, kH = 30;

std::vector<fs::path> Files(const fs::path& root) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.push_back(e.path());
    return out;
}

struct Png {
    int width = 0, height = 0, depth = 0, colour = 0;
    engine::ImageCodec::Image image;
};

Png ReadPng(const fs::path& file) {
    Png png;
    const std::string bytes = engine::ReadFileBytes(file).value_or("");
    if (bytes.size() < 33)
        return png;
    auto be32 = [&](size_t at) {
        return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
               (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
    };
    png.width = static_cast<int>(be32(16));
    png.height = static_cast<int>(be32(20));
    png.depth = uint8_t(bytes[24]);
    png.colour = uint8_t(bytes[25]);
    std::string error;
    EXPECT_TRUE(engine::ImageCodec::Decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &png.image,
        &error))
        << error;
    return png;
}

class CaptureTest : public photo_test::PhotoTest {
  protected:
    CaptureTest() {
        input.SetScreen(kW, kH);
        system().SetScreenSize(kW, kH);
        photoUi = world().CreateObject("PhotoUi", canvas->transform());
        gameUi = world().CreateObject("GameUi", canvas->transform());
        rig = MakePhotoCamera();
        camera = rig->GetComponent<engine::Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = Color(0.2f, 0.4f, 0.6f, 1);
        Frame();
    }

    engine::RenderSystem& system() { return test.engine().GetService<engine::RenderSystem>(); }

    PhotoModeManager* Make(const std::function<void(PhotoModeManager&)>& setup = {}) {
        auto* m = world().CreateObject("PhotoMode")->AddComponent<PhotoModeManager>();
        m->rootCanvas = canvas;
        m->photoCam = rig;
        m->playerTruck = truck->transform();
        m->showOnPhotoMode = {photoUi};
        m->hideOnPhotoMode = {gameUi};
        m->superSize = 2;
        m->androidAlbumName = "Album";
        m->onShot.AddListener([this] { ++shots; });
        if (setup)
            setup(*m);
        Frame();
        m->EnterPhotoMode();
        Frame();
        return m;
    }
    // Presses the shutter and runs frames until the capture is over.
    void Shoot(PhotoModeManager* m) {
        m->OnShot();
        EXPECT_TRUE(m->capturing());
        for (int i = 0; i < 600 && m->capturing(); ++i)
            Frame();
        EXPECT_FALSE(m->capturing());
    }

    GameObject* photoUi = nullptr;
    GameObject* gameUi = nullptr;
    OrbitPhotoCamera* rig = nullptr;
    engine::Camera* camera = nullptr;
    int shots = 0;
};

TEST_F(CaptureTest, BothApiLevelsSaveARealRgbPngOfTheSupersampledSizeWithTheColumnsInOrder) {
    for (int level : {33, 28}) {
        SCOPED_TRACE(level);
        runtime().SetApiLevel(level);
        shots = 0;
        PhotoModeManager* m = Make();
        LogCapture log;
        Shoot(m);
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
        EXPECT_TRUE(log.HasContaining(LogLevel::Info, "[PhotoMode] Shot saved: Photo_"));
        EXPECT_TRUE(canvas->enabled());
        EXPECT_EQ(shots, 1);
        EXPECT_EQ(runtime().LiveHandles(), 0u);
        EXPECT_EQ(runtime().MediaStore().OpenStreams(), 0u);

        ASSERT_EQ(runtime().MediaStore().entries().size(), 1u);
        const auto& entry = runtime().MediaStore().entries()[0];
        EXPECT_TRUE(entry.published);
        const fs::path folder = level >= 29 ? pictures.path() / "Album" : pictures.path();
        EXPECT_EQ(entry.file.parent_path(), folder);
        const std::string name = entry.file.filename().string();
        EXPECT_EQ(name.size(), std::string("Photo_20250131_174502.png").size());
        std::vector<std::string> keys;
        for (const auto& [key, value] : entry.columns)
            keys.push_back(key);
        std::vector<std::string> want = {"title", "_display_name", "mime_type", "date_added",
                                         "datetaken"};
        if (level >= 29) {
            want.push_back("relative_path");
            want.push_back("is_pending");
            EXPECT_EQ(entry.columns[5].second, MediaValue(std::string("Pictures/Album")));
            EXPECT_EQ(entry.columns[6].second, MediaValue(int32_t{0}));
            EXPECT_TRUE(runtime().broadcasts.empty());
        } else {
            ASSERT_EQ(runtime().broadcasts.size(), 1u);
            EXPECT_EQ(runtime().broadcasts[0].action,
                      "android.intent.action.MEDIA_SCANNER_SCAN_FILE");
            EXPECT_EQ(runtime().broadcasts[0].data, engine::DesktopMediaStore::UriOf(entry.id));
            EXPECT_TRUE(log.Has(LogLevel::Info,
                                "[PhotoMode] Requesting WRITE_EXTERNAL_STORAGE permission..."));
        }
        EXPECT_EQ(keys, want);
        EXPECT_EQ(entry.columns[0].second, MediaValue(name));
        EXPECT_EQ(entry.columns[2].second, MediaValue(std::string("image/png")));
        const int64_t seconds = std::get<int64_t>(entry.columns[3].second);
        const int64_t millis = std::get<int64_t>(entry.columns[4].second);
        EXPECT_NEAR(static_cast<double>(millis / 1000), static_cast<double>(seconds), 1);

        const Png png = ReadPng(entry.file);
        EXPECT_EQ(png.width, kW * 2);
        EXPECT_EQ(png.height, kH * 2);
        EXPECT_EQ(png.depth, 8);
        EXPECT_EQ(png.colour, 2);  // RGB, no alpha
        ASSERT_EQ(png.image.rgba.size(), size_t{kW * 2 * kH * 2 * 4});
        EXPECT_NEAR(png.image.rgba[0], 51, 1);
        EXPECT_NEAR(png.image.rgba[1], 102, 1);
        EXPECT_NEAR(png.image.rgba[2], 153, 1);

        engine::Destroy(m->gameObject());
        Frame();
        fs::remove_all(folder / name);
        runtime().MediaStore().Delete(entry.id);
    }
}

TEST_F(CaptureTest, TwoPhotosWithTheSameNameBothSurvive) {
    const std::vector<uint8_t> a = {1, 2, 3}, b = {4, 5};
    EXPECT_TRUE(MediaStoreSaver::SaveToAndroidMediaStore(a, "Photo_20250131_174502.png", "Album"));
    EXPECT_TRUE(MediaStoreSaver::SaveToAndroidMediaStore(b, "Photo_20250131_174502.png", "Album"));
    const fs::path album = pictures.path() / "Album";
    EXPECT_EQ(engine::ReadFileBytes(album / "Photo_20250131_174502.png"), "\x01\x02\x03");
    EXPECT_EQ(engine::ReadFileBytes(album / "Photo_20250131_174502 (1).png"), "\x04\x05");
}

TEST_F(CaptureTest, AFailedSaveLeavesNothingInTheGalleryAndTheInterfaceComesBack) {
    const struct {
        const char* what;
        std::function<void(engine::DesktopAndroidRuntime&)> fault;
        const char* warning;
    } cases[] = {
        {"insert gives none", [](auto& rt) { rt.MediaStore().fail_insert = true; },
         "[PhotoMode] insert(MediaStore) -> null URI"},
        {"stream gives none", [](auto& rt) { rt.MediaStore().fail_open_stream = true; },
         "[PhotoMode] openOutputStream -> null"},
        {"write fails", [](auto& rt) { rt.MediaStore().fail_write = true; },
         "[PhotoMode] MediaStore save failed: IOException"},
        {"no runtime", [](auto& rt) { rt.SetPresent(false); },
         "[PhotoMode] MediaStore save failed: No Android runtime"},
        {"no permission",
         [](auto& rt) {
             rt.SetApiLevel(28);
             rt.grant_requests = false;
         },
         "[PhotoMode] MediaStore save failed: SecurityException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::DesktopAndroidRuntime& rt = runtime();
        c.fault(rt);
        PhotoModeManager* m = Make();
        LogCapture log;
        engine::Log::SetTerminalOutput(false);
        Shoot(m);
        engine::Log::SetTerminalOutput(true);
        EXPECT_TRUE(log.HasContaining(LogLevel::Warning, c.warning));
        EXPECT_TRUE(log.Has(LogLevel::Error,
                            "[PhotoMode] MediaStore FAILED. Not saving to "
                            "persistentDataPath to avoid confusion."));
        EXPECT_EQ(shots, 0);
        EXPECT_TRUE(canvas->enabled());
        EXPECT_TRUE(rt.MediaStore().entries().empty());
        EXPECT_EQ(rt.MediaStore().OpenStreams(), 0u);
        EXPECT_EQ(rt.LiveHandles(), 0u);
        EXPECT_TRUE(Files(pictures.path()).empty());
        engine::Destroy(m->gameObject());
        Frame();
        rt.MediaStore().fail_insert = rt.MediaStore().fail_open_stream =
            rt.MediaStore().fail_write = false;
        rt.SetPresent(true);
        rt.SetApiLevel(33);
        rt.grant_requests = true;
    }
}

TEST_F(CaptureTest, APhotoBeyondTheLargestRenderTargetFailsAsARenderFailure) {
    PhotoModeManager* m = Make([](PhotoModeManager& p) { p.superSize = 1000; });
    auto* previous = engine::NewAsset<engine::RenderTexture>(8, 8, 0);
    camera->targetTexture = previous;
    LogCapture log;
    engine::Log::SetTerminalOutput(false);
    Shoot(m);
    engine::Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning,
                                  "[PhotoMode] Render capture failed: a photo of 40000 x 30000"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[PhotoMode] No image bytes to save."));
    EXPECT_TRUE(canvas->enabled());
    EXPECT_EQ(camera->targetTexture, previous);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
    EXPECT_TRUE(runtime().MediaStore().entries().empty());
}

// The pixels come back in a later frame; a read-back that fails there is a render failure,
// and the photo's target goes all the same.
TEST_F(CaptureTest, AFailedReadBackIsARenderFailureAndTheTargetGoes) {
    PhotoModeManager* m = Make();
    const size_t assets = engine::AssetStore::Current().size();
    system().failing_read_backs = 1;
    LogCapture log;
    engine::Log::SetTerminalOutput(false);
    Shoot(m);
    engine::Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning,
                                  "[PhotoMode] Render capture failed: reading back 80 x 60"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[PhotoMode] No image bytes to save."));
    EXPECT_TRUE(canvas->enabled());
    EXPECT_EQ(camera->targetTexture, nullptr);
    EXPECT_TRUE(runtime().MediaStore().entries().empty());
    Frame(3);
    EXPECT_LE(engine::AssetStore::Current().size(), assets);
}

TEST_F(CaptureTest, OnePressOneCaptureAndTheInterfaceAlwaysComesBack) {
    // Without the root canvas both lists are hidden while the photo is taken.
    PhotoModeManager* m = Make([](PhotoModeManager& p) { p.rootCanvas = nullptr; });
    m->OnShot();
    m->OnShot();
    EXPECT_FALSE(photoUi->ActiveSelf());
    EXPECT_FALSE(gameUi->ActiveSelf());
    for (int i = 0; i < 600 && m->capturing(); ++i)
        Frame();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(runtime().MediaStore().entries().size(), 1u);
    EXPECT_TRUE(photoUi->ActiveSelf());
    EXPECT_FALSE(gameUi->ActiveSelf());
}

TEST_F(CaptureTest, WithoutAPhotoCameraTheScreenIsReadAtScreenSize) {
    PhotoModeManager* m = Make([](PhotoModeManager& p) { p.photoCam = nullptr; });
    Shoot(m);
    ASSERT_EQ(runtime().MediaStore().entries().size(), 1u);
    const Png png = ReadPng(runtime().MediaStore().entries()[0].file);
    EXPECT_EQ(png.width, kW);
    EXPECT_EQ(png.height, kH);
}

// On the offscreen OpenGL device: the photo is what the camera sees.
TEST_F(CaptureTest, ThePhotoDecodesToThePictureTheCameraSaw) {
    std::string why;
    if (!engine::GlContext::SharedOffscreen(64, 64, &why))
        GTEST_SKIP() << "no offscreen OpenGL context: " << why;
    std::unique_ptr<engine::RenderDevice> device = engine::RenderDevice::Create(&why);
    ASSERT_TRUE(device) << why;
    system().AttachDevice(device.get());

    GameObject* box = world().CreateObject("Box");
    box->transform()->SetPosition(truck->transform()->position());
    box->AddComponent<engine::MeshFilter>()->sharedMesh =
        engine::Ref<engine::Mesh>(engine::Mesh::Builtin(engine::PrimitiveType::Cube));
    auto* paint = engine::NewAsset<engine::Material>(engine::Shader::Find("Unlit"));
    paint->SetColor(Color::red());
    box->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(paint);

    PhotoModeManager* m = Make();
    Frame(30);  // the rig glides onto its pose
    Shoot(m);
    ASSERT_EQ(runtime().MediaStore().entries().size(), 1u);
    const Png png = ReadPng(runtime().MediaStore().entries()[0].file);
    ASSERT_EQ(png.width, kW * 2);
    ASSERT_EQ(png.height, kH * 2);

    // The same camera drawn into a target of the photo's size, read back as RGB.
    PhotoPicture seen = PhotoCapture::FromCamera(*camera, kW, kH, 2);
    ASSERT_EQ(seen.rgb.size(), size_t{kW * 2 * kH * 2 * 3});
    int differing = 0;
    for (size_t p = 0; p < size_t{kW * 2 * kH * 2}; ++p)
        for (int k = 0; k < 3; ++k)
            differing += png.image.rgba[p * 4 + k] != seen.rgb[p * 3 + k];
    EXPECT_EQ(differing, 0);
    const size_t centre = (size_t{kH} * kW * 2 + kW) * 4;
    EXPECT_GT(png.image.rgba[centre], 200);     // the red box
    EXPECT_LT(png.image.rgba[centre + 2], 40);  // ... not the blue-grey sky
    EXPECT_NEAR(png.image.rgba[2], 153, 2);
    system().AttachDevice(nullptr);
}

}  // namespace
}  // namespace game
