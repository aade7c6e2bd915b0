#include "platform/gallery/desktop_gallery_picker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_browser.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/thumbnail_loader.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/image_test_support.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when Write returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Pick adds its answers to the same list, which is how "focus" can be required to come before the
// path or "cancel".
struct Journal : Component {
    std::vector<std::string> seen;
    void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
};

class DesktopGalleryPickerTest : public ::testing::Test {
  protected:
    // Makes four entries the browser should list, one folder and three pictures, plus a text file
    // it should leave out. The PNG claims 30000 x 30000 pixels and stands for a picture that gets
    // no thumbnail.
    void SetUp() override {
        fs::create_directory(root() / "Liburan");
        Write(root() / "Liburan" / "pantai.jpg", image_test::EncodeJpeg(64, 48));
        Write(root() / "a.jpg", image_test::EncodeJpeg(600, 300, 250, 20, 20));
        Write(root() / "b.jpg", image_test::EncodeJpeg(30, 90));
        Write(root() / "broken.png", image_test::PngClaimingSize(30000, 30000));
        std::ofstream(root() / "notes.txt") << "not a picture";
        gallery().SetPicker(std::make_unique<DesktopGalleryPicker>(root()));
    }

    const fs::path& root() const { return temp.path(); }
    GalleryService& gallery() { return test.engine().GetService<GalleryService>(); }
    // The cast holds because SetUp installed a picker of this type.
    DesktopGalleryPicker& picker() {
        return *static_cast<DesktopGalleryPicker*>(gallery().picker());
    }
    GalleryBrowser* browser() { return picker().browser(); }

    // Returns after one step, with the pick still open; the answer reaches the journal in a later
    // step.
    void Pick(const std::string& title = "Pilih gambar") {
        gallery().PickImage(
            [this](std::optional<std::string> path) {
                journal->seen.push_back(path ? "path " + *path : "cancel");
            },
            title, "image/*");
        test.Step();
    }

    // Corners 0 and 2 lie opposite each other, so their average is the middle: (100, 200) and
    // (340, 440) give (220, 320).
    static Vector2 CentreOf(Component* c) {
        const auto corners = c->GetComponent<RectTransform>()->LaidOutWorldCorners();
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    // Press and release get a step each, so that the interface sees the button down in one frame
    // and up in the next.
    void Click(Component* c) {
        input.MoveMouse(CentreOf(c));
        input.PressMouse();
        test.Step();
        input.ReleaseMouse();
        test.Step();
    }
    void Touch(Component* c) {
        // The same finger id has to be used for down and up, or the touch would never end.
        input.TouchDown(7, CentreOf(c));
        test.Step();
        input.TouchUp(7);
        test.Step();
    }
    // Searches the page shown only, and returns null for an entry on another page or in another
    // folder.
    Button* TileOf(const std::string& name) {
        for (auto& [button, path] : browser()->tiles())
            if (path.filename() == name)
                return button;
        return nullptr;
    }
    std::vector<std::string> TileNames() {
        std::vector<std::string> out;
        for (auto& [button, path] : browser()->tiles())
            out.push_back(path.filename().string());
        return out;
    }
    // WaitIdle lets the loader finish; the step then runs the browser's Update, which turns the
    // results into textures. Without that step thumbnail() would still find nothing.
    void WaitForThumbnails() {
        browser()->thumbnails().WaitIdle();
        test.Step();
    }

    // Members are built in this order and destroyed in reverse: the input source and the journal
    // need the engine, and the folder's object outlives the engine that reads from it.
    testing::TempFolder temp;
    TestEngine test;
    ScriptedInputSource& input = ScriptedInputSource::Install(test.engine());
    Journal* journal = GameObject::Create("journal")->AddComponent<Journal>();
};

TEST_F(DesktopGalleryPickerTest, TheBrowserShowsTheTitleAboveTheGameAndBlocksItsInput) {
    GameObject::Create("GameUi")->AddComponent<Canvas>()->sortingOrder = 30000;
    Pick("Pilih gambar untuk tekstur");
    ASSERT_NE(browser(), nullptr);
    EXPECT_EQ(browser()->title()->text, "Pilih gambar untuk tekstur");
    EXPECT_GT(browser()->GetComponent<Canvas>()->sortingOrder, 30000);
    EXPECT_TRUE(test.engine().GetService<InputSystem>().GameInputBlocked());
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"Liburan", "a.jpg", "b.jpg", "broken.png"}));
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur"}));
    EXPECT_FALSE(browser()->OpenButton()->interactable);
    EXPECT_FALSE(browser()->UpButton()->interactable);
}

TEST_F(DesktopGalleryPickerTest, ThumbnailsArriveFromTheWorkerAndABrokenFileIsMarked) {
    Pick();
    WaitForThumbnails();
    Texture2D* a = browser()->thumbnail(root() / "a.jpg");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width(), 256);
    EXPECT_EQ(a->height(), 128);
    EXPECT_NE(browser()->thumbnail(root() / "b.jpg"), nullptr);
    EXPECT_EQ(browser()->thumbnail(root() / "broken.png"), nullptr);
    Text* note = TileOf("broken.png")->transform()->Find("Note")->GetComponent<Text>();
    EXPECT_EQ(note->text, "Rusak");
    // The browser's thumbnails go with it.
    Ref<Texture2D> kept(a);
    Click(browser()->CancelButton());
    test.Step();
    EXPECT_FALSE(kept);
}

TEST_F(DesktopGalleryPickerTest, AFingerEntersAFolderAndTheMouseOpensAPictureWithTwoClicks) {
    Pick();
    Touch(TileOf("Liburan"));
    EXPECT_EQ(browser()->listing().folder, root() / "Liburan");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"pantai.jpg"}));
    EXPECT_TRUE(browser()->UpButton()->interactable);
    Touch(browser()->UpButton());
    EXPECT_EQ(browser()->listing().folder, root());
    EXPECT_FALSE(browser()->OpenFolder(root().parent_path()));

    Click(TileOf("b.jpg"));
    EXPECT_EQ(browser()->selected(), root() / "b.jpg");
    EXPECT_TRUE(browser()->OpenButton()->interactable);
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur"}));
    Click(TileOf("b.jpg"));
    test.Step();
    EXPECT_EQ(journal->seen,
              (std::vector<std::string>{"blur", "focus", "path " + (root() / "b.jpg").string()}));
    EXPECT_EQ(browser(), nullptr);
    EXPECT_FALSE(gallery().PickOpen());
    EXPECT_FALSE(test.engine().GetService<InputSystem>().GameInputBlocked());
}

TEST_F(DesktopGalleryPickerTest, OpenAnswersTheSelectionAndCancelAnswersNone) {
    Pick();
    Touch(TileOf("a.jpg"));
    Touch(browser()->OpenButton());
    test.Step();
    Pick();
    Click(browser()->CancelButton());
    test.Step();
    EXPECT_EQ(journal->seen,
              (std::vector<std::string>{"blur", "focus", "path " + (root() / "a.jpg").string(),
                                        "blur", "focus", "cancel"}));
}

TEST_F(DesktopGalleryPickerTest, ADroppedFileAnswersThePickAndPutsTheBrowserAway) {
    Pick();
    const fs::path elsewhere = root() / "Liburan" / "pantai.jpg";
    EXPECT_TRUE(gallery().FileDropped(elsewhere.string()));
    test.Step();
    // An unanswered browser sends an empty answer when it is destroyed; the exact list checks that
    // no "cancel" follows the path.
    EXPECT_EQ(journal->seen,
              (std::vector<std::string>{"blur", "focus", "path " + elsewhere.string()}));
    EXPECT_EQ(browser(), nullptr);
}

TEST_F(DesktopGalleryPickerTest, TheGridFitsEveryWindowAndPagesThroughManyPictures) {
    for (int i = 0; i < 40; ++i)
        Write(root() / ("many" + std::to_string(100 + i) + ".jpg"), image_test::EncodeJpeg(8, 8));
    const struct {
        int width, height;
    } screens[] = {{1920, 1080}, {1280, 720}, {800, 600}, {720, 1280}, {3840, 2160}, {300, 200}};
    for (const auto& screen : screens) {
        input.SetScreen(screen.width, screen.height);
        test.Step();
        Pick();
        ASSERT_NE(browser(), nullptr);
        const int per_page = browser()->TilesPerPage();
        ASSERT_GE(per_page, 1);
        EXPECT_EQ(browser()->PageCount(), (44 + per_page - 1) / per_page);
        std::vector<std::string> seen;
        for (int page = 0; page < browser()->PageCount(); ++page) {
            for (auto& [button, path] : browser()->tiles()) {
                seen.push_back(path.filename().string());
                const auto c = button->GetComponent<RectTransform>()->LaidOutWorldCorners();
                const auto f =
                    browser()->CancelButton()->GetComponent<RectTransform>()->LaidOutWorldCorners();
                EXPECT_GE(c[0].x, 0) << screen.width << " x " << screen.height;
                EXPECT_LE(c[2].x, screen.width) << screen.width << " x " << screen.height;
                EXPECT_LE(c[2].y, screen.height) << screen.width << " x " << screen.height;
                EXPECT_GT(c[0].y, f[2].y) << "tiles stay above the footer";
            }
            if (page + 1 < browser()->PageCount())
                Click(browser()->NextButton());
        }
        EXPECT_EQ(seen.size(), 44u) << screen.width << " x " << screen.height;
        EXPECT_FALSE(browser()->NextButton()->interactable);
        if (browser()->PageCount() > 1) {
            input.Scroll(1);  // up: back a page
            test.Step();
            EXPECT_EQ(browser()->page(), browser()->PageCount() - 2);
            input.Scroll(-1);
            test.Step();
            EXPECT_EQ(browser()->page(), browser()->PageCount() - 1);
        }
        Click(browser()->CancelButton());
        test.Step();
    }
}

TEST_F(DesktopGalleryPickerTest, AMissingPicturesFolderSaysSoAndCancels) {
    picker().SetRoot(root() / "missing");
    Pick();
    ASSERT_NE(browser(), nullptr);
    EXPECT_EQ(browser()->status()->text,
              "Folder gambar tidak ditemukan: " + (root() / "missing").string());
    EXPECT_TRUE(browser()->tiles().empty());
    Touch(browser()->CancelButton());
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "focus", "cancel"}));
}

TEST(DesktopGalleryPickerDefaultTest, TheEngineOffersTheBrowserOverThePicturesFolder) {
    testing::TempFolder temp;
    // The variable must be set before the engine is made, because the default picker reads the
    // pictures folder once, in its constructor.
    testing::ScopedEnv pictures({{"XDG_PICTURES_DIR", temp.path().string()}});
    TestEngine test;
    auto* picker =
        dynamic_cast<DesktopGalleryPicker*>(test.engine().GetService<GalleryService>().picker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->root(), PicturesFolder());
    EXPECT_EQ(picker->root(), temp.path());
}

}  // namespace
}  // namespace engine
