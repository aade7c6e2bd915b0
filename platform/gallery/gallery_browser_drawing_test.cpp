#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/data/testing.h"
#include "platform/gallery/desktop_gallery_picker.h"
#include "platform/gallery/gallery_browser.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/thumbnail_loader.h"
#include "platform/render/image_test_support.h"
#include "platform/uidraw/overlay_drawing_test_support.h"

namespace engine {
namespace {

// The shared offscreen context's size (one per test program): a 16:9 screen.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

// Drawn for real over the game's own bright green overlay, with one red picture to browse.
class GalleryBrowserDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!screen.Open(test.engine(), input, kWidth, kHeight, &why))
            GTEST_SKIP() << "no offscreen OpenGL device: " << why;
        const std::vector<uint8_t> jpeg = image_test::EncodeJpeg(400, 300, 250, 20, 20);
        std::ofstream(temp.path() / "merah.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
        gallery().SetPicker(std::make_unique<DesktopGalleryPicker>(temp.path()));
    }
    GalleryService& gallery() { return test.engine().GetService<GalleryService>(); }

    testing::TempFolder temp;
    TestEngine test;
    ScriptedInputSource& input = ScriptedInputSource::Install(test.engine());
    drawing_test::GreenGameScreen screen;
};

TEST_F(GalleryBrowserDrawing, TheBrowserCoversTheGamesInterfaceAndShowsTheThumbnails) {
    test.Step();
    EXPECT_GT(screen.GreenPixels(), screen.pixels() * 9 / 10);
    gallery().PickImage([](std::optional<std::string>) {}, "Pilih gambar", "image/*");
    test.Step();
    auto* picker = static_cast<DesktopGalleryPicker*>(gallery().picker());
    picker->browser()->thumbnails().WaitIdle();
    test.Step();
    EXPECT_EQ(screen.GreenPixels(), 0);
    // The red picture's thumbnail: about 220 x 165 units, a sixth of a pixel each here.
    EXPECT_GT(screen.Dominant(0), 400);
    picker->browser()->Cancel();
    test.Step(2);
    EXPECT_GT(screen.GreenPixels(), screen.pixels() * 9 / 10);
}

}  // namespace
}  // namespace engine
