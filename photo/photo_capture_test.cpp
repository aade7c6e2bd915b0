#include "photo/photo_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

#include "photo/media_store_saver.h"
#include "photo/photo_mode_manager.h"
#include "photo/photo_test_scene.h"
#include "platform/core/files.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_codec.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_asset.h"
#include "platform/render/render_device.h"
#include "platform/render/render_environment.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/time.h"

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

// The header is read straight from the bytes, since the decoded image is RGBA and can't show that
// the file held RGB. An unreadable or short file gives a zero Png; the callers' size checks catch
// it.
Png ReadPng(const fs::path& file) {
    Png png;
    const std::string bytes = engine::ReadFileBytes(file).value_or("");
    // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk (length 4, type 4, data 13,
    // CRC 4), 33 in all. The data starts at 16: width at 16, height at 20, bit depth at 24, colour
    // type at 25.
    if (bytes.size() < 33)
        return png;
    // Big-endian, as PNG stores its integers: bytes 0, 0, 0, 80 give 80. The casts to uint8_t keep
    // a char of 0x80 or more from being sign-extended over the higher bytes.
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
    // The input's screen and the render system's are given the same size, and the background is a
    // solid colour, so a pixel where nothing is drawn has a known value.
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
        EXPECT_TRUE(test.StepUntil([&] { return !m->capturing(); }));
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

// The saver takes the bytes as they are, so a few arbitrary ones tell the files apart. The second
// file gains " (1)" before its extension.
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
    test.StepUntil([&] { return !m->capturing(); });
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

// ---- tiles ----

// Whether a picture (RGB, or RGBA with a stride of 4) is an RGB one within the rounding of a
// tile's view: at most 1 pixel in 200 off at all, of them no more than 1 in 1000 by over 2 levels
// (a triangle's edge through a pixel's centre, landing the other side).
testing::AssertionResult SamePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                     size_t stride_a = 3) {
    size_t off = 0, far_off = 0;
    int worst = 0;
    for (size_t p = 0; p < b.size() / 3; ++p) {
        int d = 0;
        for (size_t k = 0; k < 3; ++k)
            d = std::max(d, std::abs(int{a[p * stride_a + k]} - int{b[p * 3 + k]}));
        off += d > 0;
        far_off += d > 2;
        worst = std::max(worst, d);
    }
    const size_t pixels = b.size() / 3;
    if (off * 200 <= pixels && far_off * 1000 <= pixels)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << off << " of " << pixels << " pixels differ, " << far_off
                                       << " by more than 2 levels, by up to " << worst;
}

// On the offscreen device, a small scene that crosses every seam between tiles: the sky, a lit
// box and an unlit one off centre, a ribbon across the view, a falling box, the sun and fog.
class TiledCaptureTest : public CaptureTest {
  protected:
    void SetUp() override {
        std::string why;
        if (!engine::GlContext::SharedOffscreen(64, 64, &why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device = engine::RenderDevice::Create(&why);
        ASSERT_TRUE(device) << why;
        system().AttachDevice(device.get());

        camera->clearFlags = engine::CameraClearFlags::Skybox;
        const Vector3 at = truck->transform()->position();
        Box(at, {2, 1.5f, 3}, "Standard", Color(0.9f, 0.6f, 0.2f, 1));
        Box(at + Vector3(2.5f, 1, 1), {1, 1, 1}, "Unlit", Color::red());
        falling = Box(at + Vector3(-2, 2, 0), {1, 1, 1}, "Unlit", Color::green());
        falling->AddComponent<engine::BoxCollider>();
        falling->AddComponent<engine::Rigidbody>();
        auto* ribbon = world().CreateObject("Ribbon")->AddComponent<engine::LineRenderer>();
        ribbon->SetPositions({at + Vector3(-6, 0.2f, -2), at + Vector3(6, 2.5f, 2)});
        ribbon->SetWidth(0.3f);
        auto* lines = engine::NewAsset<engine::Material>(engine::Shader::Find("Lines"));
        lines->SetColor(Color::blue());
        ribbon->SetSharedMaterial(lines);
        GameObject* sun = world().CreateObject("Sun");
        sun->AddComponent<engine::Light>();
        sun->transform()->SetEulerAngles({50, 30, 0});
        auto* environment = world().CreateObject("Sky")->AddComponent<engine::RenderEnvironment>();
        environment->settings.fog = true;
        environment->settings.fogStartDistance = 5;
        environment->settings.fogEndDistance = 40;
    }
    void TearDown() override {
        if (device)
            system().AttachDevice(nullptr);
    }

    GameObject* Box(Vector3 at, Vector3 size, const char* shader, Color color) {
        GameObject* box = world().CreateObject("Box");
        box->transform()->SetPosition(at);
        box->transform()->SetLocalScale(size);
        box->transform()->SetEulerAngles({0, 25, 0});
        box->AddComponent<engine::MeshFilter>()->sharedMesh =
            engine::Ref<engine::Mesh>(engine::Mesh::Builtin(engine::PrimitiveType::Cube));
        auto* paint = engine::NewAsset<engine::Material>(engine::Shader::Find(shader));
        paint->SetColor(color);
        box->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(paint);
        return box;
    }
    // The camera on its own, standing where the rig would put it, the game standing still.
    void Aim(Vector3 from) {
        engine::Time::SetTimeScale(0);
        rig->target = nullptr;
        camera->transform()->SetPositionAndRotation(
            from, engine::math::LookRotation(truck->transform()->position() - from, {0, 1, 0}));
    }
    // Draws every tile, a frame after each, between() run before each frame; then the picture.
    PhotoPicture Tiled(int w, int h, int ss, const std::function<void(int)>& between = {}) {
        TiledCapture tiles(*camera, w, h, ss);
        for (int tile = 0; !tiles.drawn(); ++tile) {
            tiles.DrawNext(false);
            if (between)
                between(tile);
            Frame();
        }
        for (const auto& read : tiles.reads())
            engine::PixelReadback::Current()->Finish(*read);
        return tiles.Picture();
    }
    // The manager's last saved photo, decoded.
    Png SavedPhoto() {
        EXPECT_FALSE(runtime().MediaStore().entries().empty());
        if (runtime().MediaStore().entries().empty())
            return {};
        return ReadPng(runtime().MediaStore().entries().back().file);
    }

    std::unique_ptr<engine::RenderDevice> device;
    GameObject* falling = nullptr;
};

// The RGB pixels of a rectangle of a picture.
std::vector<uint8_t> Crop(const PhotoPicture& p, engine::RectInt r) {
    std::vector<uint8_t> out;
    for (int y = r.y; y < r.YMax(); ++y) {
        const auto row = p.rgb.begin() + (ptrdiff_t{y} * p.width + r.x) * 3;
        out.insert(out.end(), row, row + ptrdiff_t{r.width} * 3);
    }
    return out;
}

TEST_F(TiledCaptureTest, TheTilesPutTogetherAreOneRenderOfTheWhole) {
    Aim(truck->transform()->position() + Vector3(4, 3, -7));
    // A camera drawing into a part of its target draws into that part of the photo (the rest
    // is left as a new target has it).
    const struct {
        int w, h, ss;
        engine::Rect rect;
    } cases[] = {{40, 30, 2, {0, 0, 1, 1}},
                 {40, 31, 3, {0, 0, 1, 1}},
                 {37, 23, 1, {0, 0, 1, 1}},
                 {24, 18, 4, {0, 0, 1, 1}},
                 {40, 30, 2, {0.3f, 0.1f, 0.45f, 0.7f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << " x " << c.ss << ", rect at " << c.rect.x);
        camera->rect = c.rect;
        const PhotoPicture whole = PhotoCapture::FromCamera(*camera, c.w, c.h, c.ss);
        const PhotoPicture tiled = Tiled(c.w, c.h, c.ss);
        ASSERT_EQ(tiled.width, c.w * c.ss);
        ASSERT_EQ(tiled.height, c.h * c.ss);
        ASSERT_EQ(tiled.rgb.size(), whole.rgb.size());
        auto* target = engine::NewAsset<engine::RenderTexture>(tiled.width, tiled.height, 0);
        camera->targetTexture = target;
        const engine::RectInt drawn = camera->PixelRect();
        camera->targetTexture = nullptr;
        engine::Destroy(target);
        const std::vector<uint8_t> part = Crop(tiled, drawn);
        EXPECT_TRUE(SamePicture(part, Crop(whole, drawn)));
        // The picture is not one colour: the boxes, the ribbon and the sky are all in it.
        std::set<std::array<uint8_t, 3>> colours;
        for (size_t p = 0; p < part.size(); p += 3)
            colours.insert({part[p], part[p + 1], part[p + 2]});
        EXPECT_GT(colours.size(), 20u);
        EXPECT_EQ(camera->rect, c.rect);
    }
    EXPECT_FALSE(camera->HasCustomProjection());
    EXPECT_EQ(camera->targetTexture, nullptr);
}

// The camera turned, moved, zoomed and pointed at a target while the tiles are drawn: the
// picture is still the one of its pose and field of view when the capture began, and after
// each tile the camera is as it was left.
TEST_F(TiledCaptureTest, ACameraMovedBetweenTheTilesStillGivesThePictureOfTheStart) {
    const Vector3 from = truck->transform()->position() + Vector3(4, 3, -7);
    Aim(from);
    const PhotoPicture start = PhotoCapture::FromCamera(*camera, 40, 30, 2);
    auto* elsewhere = engine::NewAsset<engine::RenderTexture>(16, 16, 0);
    engine::Transform* t = camera->transform();
    Vector3 left;
    const PhotoPicture tiled = Tiled(40, 30, 2, [&](int tile) {
        left = from + Vector3(0.5f * tile, -1, 2);
        t->SetPositionAndRotation(left, engine::math::Euler(5, 40.0f * tile, 0));
        camera->fieldOfView = 30.0f + 5 * tile;
        camera->targetTexture = elsewhere;
    });
    EXPECT_TRUE(SamePicture(tiled.rgb, start.rgb));
    // The tiles' own pose and view are gone again.
    EXPECT_EQ(t->position(), left);
    EXPECT_GT(camera->fieldOfView, 30);
    EXPECT_EQ(camera->targetTexture, elsewhere);
    EXPECT_FALSE(camera->HasCustomProjection());
}

// Photo mode as the player has it: the finger drags the photo camera round while the tiles are
// drawn, and the saved photo is the view at the shutter, at the photo's size.
TEST_F(TiledCaptureTest, APhotoTakenWhileTheCameraIsDraggedIsTheViewAtTheShutter) {
    PhotoModeManager* m = Make();
    rig->orbitLerpSpeed = rig->zoomLerpSpeed = rig->heightLerpSpeed = rig->xLerpSpeed = 1e6f;
    Frame(3);  // the rig stands on its goals
    const Vector3 shutter = camera->transform()->position();
    const PhotoPicture seen = PhotoCapture::FromCamera(*camera, kW, kH, 2);
    m->OnShot();
    input.TouchDown(1, {10, 10});
    int moves = 0;
    engine::RunFramesUntil([&] { return !m->capturing(); },
                           [&] {
                               input.TouchMove(1, {10.0f + 3 * ++moves, 10});
                               Frame();
                           });
    input.TouchUp(1);
    Frame();
    EXPECT_GT(glm::distance(camera->transform()->position(), shutter), 0.5f);
    const Png png = SavedPhoto();
    ASSERT_EQ(png.width, kW * 2);
    ASSERT_EQ(png.height, kH * 2);
    EXPECT_TRUE(SamePicture(png.image.rgba, seen.rgb, 4));
    EXPECT_EQ(shots, 1);
    EXPECT_TRUE(canvas->enabled());
}

// Leaving photo mode while the tiles are drawn lets the game move on from the next frame: the
// tiles left are drawn in that frame, before the falling box has moved.
TEST_F(TiledCaptureTest, LeavingPhotoModeHalfWayDrawsTheTilesLeftBeforeTheGameMovesOn) {
    PhotoModeManager* m = Make();
    rig->orbitLerpSpeed = rig->zoomLerpSpeed = rig->heightLerpSpeed = rig->xLerpSpeed = 1e6f;
    Frame(3);
    const Vector3 still = falling->transform()->position();
    const PhotoPicture seen = PhotoCapture::FromCamera(*camera, kW, kH, 2);
    m->OnShot();
    Frame();
    m->ExitPhotoMode();
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    test.StepUntil([&] { return !m->capturing(); });
    EXPECT_LT(falling->transform()->position().y, still.y - 0.01f);
    const Png png = SavedPhoto();
    ASSERT_EQ(png.width, kW * 2);
    EXPECT_TRUE(SamePicture(png.image.rgba, seen.rgb, 4));
}

// The photo camera destroyed half way (its scene left): a failed render, logged as one, the
// interface back and the tiles' targets gone.
TEST_F(CaptureTest, ThePhotoCameraGoneHalfWayIsARenderFailure) {
    PhotoModeManager* m = Make();
    const size_t assets = engine::AssetStore::Current().size();
    LogCapture log;
    engine::Log::SetTerminalOutput(false);
    m->OnShot();
    Frame();
    engine::Destroy(camera->gameObject());
    EXPECT_TRUE(test.StepUntil([&] { return !m->capturing(); }));
    engine::Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[PhotoMode] Render capture failed: the photo camera went away before "
                        "the photo was drawn"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[PhotoMode] No image bytes to save."));
    EXPECT_TRUE(canvas->enabled());
    EXPECT_TRUE(runtime().MediaStore().entries().empty());
    Frame(3);
    EXPECT_LE(engine::AssetStore::Current().size(), assets);
}

}  // namespace
}  // namespace game
