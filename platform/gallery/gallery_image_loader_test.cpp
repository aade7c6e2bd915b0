#include "platform/gallery/gallery_image_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/image_load_operation.h"
#include "platform/render/image_test_support.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/routine.h"
#include "platform/scene/time.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A w x h PNG of one colour.
fs::path SolidPng(const fs::path& folder, int w, int h, Color32 c = {30, 120, 220, 255}) {
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    std::string error;
    // The size in the name, such as 400x300.png, keeps pictures of different sizes apart; a second
    // one of the same size in the same folder replaces the first.
    const fs::path file = folder / (std::to_string(w) + "x" + std::to_string(h) + ".png");
    WriteBytes(file, ImageCodec::EncodePng(w, h, 4, rgba.data(), &error));
    return file;
}

class GalleryImageLoaderTest : public ::testing::Test {
  protected:
    TestEngine test;
    testing::TempFolder folder;
};

TEST_F(GalleryImageLoaderTest, PicturesAreBroughtToTheLongestSide) {
    struct Case {
        int w, h, limit;
        int out_w, out_h;
    };
    // 400 x 300 at 100 scales the short side to 300 * 100 / 400 = 75. 5 x 2048 at 1024 gives 2.5,
    // expected as 2, and 1 x 3000 would give 0.34 but a side never drops below 1. 80 x 60 is not
    // enlarged to 1024, and limit 0 keeps 640 x 20.
    const Case cases[] = {
        {400, 300, 100, 100, 75}, {5, 2048, 1024, 2, 1024}, {300, 400, 96, 72, 96},
        {80, 60, 1024, 80, 60},   {640, 20, 0, 640, 20},    {1, 3000, 1024, 1, 1024},
    };
    for (const Case& c : cases) {
        Texture2D* t = GalleryService::LoadImageAtPath(SolidPng(folder.path(), c.w, c.h).string(),
                                                       c.limit, false, false, false);
        ASSERT_NE(t, nullptr) << c.w << " x " << c.h;
        EXPECT_EQ(t->width(), c.out_w) << c.w << " x " << c.h << " at " << c.limit;
        EXPECT_EQ(t->height(), c.out_h) << c.w << " x " << c.h << " at " << c.limit;
        Destroy(t);
    }
}

TEST_F(GalleryImageLoaderTest, AJpegLoadsOpaqueWithItsColour) {
    const fs::path file = folder.path() / "photo.jpg";
    WriteBytes(file, image_test::EncodeJpeg(400, 300, 200, 40, 40));
    Texture2D* t = GalleryService::LoadImageAtPath(file.string(), 128, false, true, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 128);
    EXPECT_EQ(t->height(), 96);
    EXPECT_EQ(t->name(), "photo");
    // The rows are 128 pixels wide and 96 * 64 equals 48 * 128, so this is column 10 of row 48,
    // well inside the picture.
    const Color32 p = t->GetPixels32()[96 * 64 + 10];
    // JPEG is lossy, so the colour is compared with a tolerance; alpha is exact because JPEG has
    // none and the loader fills in 255.
    EXPECT_NEAR(p.r, 200, 6);
    EXPECT_NEAR(p.g, 40, 6);
    EXPECT_EQ(p.a, 255);
    Destroy(t);
}

TEST_F(GalleryImageLoaderTest, TheFlagsShapeTheTexture) {
    const std::string file = SolidPng(folder.path(), 64, 32).string();
    Texture2D* hidden = GalleryService::LoadImageAtPath(file, 0, true, true, false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsReadable());
    EXPECT_EQ(hidden->MipmapCount(), Texture::FullMipCount(64, 32));
    EXPECT_FALSE(hidden->linear());
    EXPECT_EQ(hidden->format(), TextureFormat::RGBA32);

    Texture2D* plain = GalleryService::LoadImageAtPath(file, 0, false, false, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->IsReadable());
    EXPECT_EQ(plain->MipmapCount(), 1);
    EXPECT_TRUE(plain->linear());
    const Color32 p = plain->GetPixels32().front();
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{30, 120, 220, 255}));
    Destroy(hidden);
    Destroy(plain);
}

TEST_F(GalleryImageLoaderTest, BrokenHugeAndMissingFilesFailWithAClearLine) {
    const fs::path dir = folder.path();
    std::vector<uint8_t> png;
    {
        const std::vector<uint8_t> rgba(16 * 16 * 4, 90);
        std::string error;
        png = ImageCodec::EncodePng(16, 16, 4, rgba.data(), &error);
    }
    // A PNG's signature and header chunk take 33 bytes, so these 60 still state the picture's size
    // but break off before the end of the file. The encoded picture must be at least 60 bytes long
    // for this.
    WriteBytes(dir / "truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + 60));
    // The header claims 900 million pixels, about 3.6 GB as RGBA, so the load has to be refused
    // for the size it states.
    WriteBytes(dir / "huge.png", image_test::PngClaimingSize(30000, 30000));
    WriteBytes(dir / "noise.jpg", std::vector<uint8_t>(500, 0x5A));
    WriteBytes(dir / "empty.png", {});
    // A path that exists and ends like a picture, but is a folder.
    fs::create_directory(dir / "folder.png");
    const fs::path files[] = {dir / "truncated.png", dir / "huge.png",   dir / "noise.jpg",
                              dir / "empty.png",     dir / "folder.png", dir / "missing.png"};
    for (const fs::path& file : files) {
        // A new capture for each file, so the count of one warning below is that file's own.
        LogCapture log;
        EXPECT_EQ(GalleryService::LoadImageAtPath(file.string(), 1024, true, true, false), nullptr)
            << file;
        ASSERT_EQ(log.Count(LogLevel::Warning), 1u) << file;
        EXPECT_TRUE(log.HasContaining(LogLevel::Warning,
                                      "[Gallery] Could not load the picture " + file.string()))
            << file;
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << file;
    }
    LogCapture log;
    EXPECT_EQ(GalleryService::LoadImageAtPath("", 1024, true, true, false), nullptr);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "no file was given"));
}

TEST_F(GalleryImageLoaderTest, TheHugePictureIsNamedAsTooLarge) {
    WriteBytes(folder.path() / "huge.png", image_test::PngClaimingSize(30000, 30000));
    ImageCodec::Image image;
    std::string error;
    // DecodeFile hands the reason to its caller, where LoadImageAtPath would only log it.
    EXPECT_FALSE(
        GalleryImageLoader::DecodeFile(folder.path() / "huge.png", 1024, false, &image, &error));
    EXPECT_NE(error.find("30000 x 30000"), std::string::npos) << error;
}

TEST_F(GalleryImageLoaderTest, AnAsyncLoadIsDoneAtALaterFrameWithTheSameTexture) {
    GalleryService& gallery = test.engine().GetService<GalleryService>();
    const fs::path file = folder.path() / "photo.jpg";
    WriteBytes(file, image_test::EncodeJpeg(400, 300, 200, 40, 40));
    WriteBytes(folder.path() / "huge.png", image_test::PngClaimingSize(30000, 30000));

    auto good = gallery.LoadImageAtPathAsync(file.string(), 128, true, true, false);
    auto bad =
        gallery.LoadImageAtPathAsync((folder.path() / "huge.png").string(), 128, true, true, false);
    EXPECT_FALSE(good->IsDone());
    // A routine waits for it like any asynchronous operation.
    struct Waiter : Component {
        std::shared_ptr<ImageLoadOperation> op;
        int resumed_at = -1;
        Routine Wait() {
            co_await WaitFor(op);
            resumed_at = Time::FrameCount();
        }
    };
    auto* waiter = GameObject::Create("waiter")->AddComponent<Waiter>();
    waiter->op = good;
    waiter->StartRoutine(waiter->Wait());
    gallery.WaitForLoads();
    LogCapture log;
    test.Step();
    ASSERT_TRUE(good->IsDone());
    ASSERT_TRUE(bad->IsDone());
    EXPECT_EQ(waiter->resumed_at, Time::FrameCount());
    ASSERT_NE(good->texture(), nullptr);
    EXPECT_EQ(good->texture()->width(), 128);
    EXPECT_EQ(good->texture()->height(), 96);
    EXPECT_FALSE(good->texture()->IsReadable());
    EXPECT_TRUE(good->error().empty());
    EXPECT_EQ(bad->texture(), nullptr);
    EXPECT_NE(bad->error().find("30000 x 30000"), std::string::npos);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "[Gallery] Could not load the picture "));
    Destroy(good->texture());
}

TEST_F(GalleryImageLoaderTest, AnAsyncLoadOutlivedByItsEngineEndsQuietly) {
    const fs::path file = folder.path() / "photo.jpg";
    WriteBytes(file, image_test::EncodeJpeg(800, 600));
    {
        // The block ends while the worker may still be decoding. The service's destructor joins
        // it, and no frame follows, so no texture is made and the dropped operation is never
        // completed.
        TestEngine other;
        other.engine().GetService<GalleryService>().LoadImageAtPathAsync(file.string(), 64, false,
                                                                         false, false);
    }
    SUCCEED();
}

}  // namespace
}  // namespace engine
