#include "textures/user_texture_picker.h"

#include "platform/core/log.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/render/image_test_support.h"
#include "platform/render/png_encoder.h"
#include "platform/render/render_texture.h"
#include "textures/textures_test_support.h"
#include "textures/user_texture_binder.h"

namespace game {
namespace {

using namespace textures_test;
using engine::LogCapture;
using engine::LogLevel;

constexpr Color32 kGreen{10, 200, 10, 255};
constexpr Color32 kGrey{90, 90, 90, 255};

class PickerTest : public TexturesTest {
  protected:
    PickerTest() : gallery(engine::ScriptedGalleryPicker::Install(te_.engine())) {
        holder = world().CreateObject("PickerPanel");
        holder->SetActive(false);
        picker = holder->AddComponent<UserTexturePicker>();
        picker->previewRawImage = Ref<engine::RawImage>(
            world().CreateObject("Raw", holder->transform())->AddComponent<engine::RawImage>());
        picker->previewImage = Ref<engine::Image>(
            world().CreateObject("Img", holder->transform())->AddComponent<engine::Image>());
    }
    fs::path File() const { return data() / "UserTextures" / "BannerMarkas.png"; }
    std::string Picture(const std::string& name, int w, int h, Color32 c = kGreen) {
        const fs::path file = data() / "Pictures" / name;
        WritePng(file, w, h, c);
        return file.string();
    }
    void Start() {
        holder->SetActive(true);
        Step();
    }
    // A pick answered inside the call; the routine runs over the next two frames.
    void Pick(const std::string& path) {
        gallery.QueuePath(path);
        picker->PickTextureFromGallery();
        Step(2);
        FinishPick();
    }
    engine::Object* RawShown() const { return picker->previewRawImage->texture.get(); }
    engine::Sprite* SpriteShown() const { return picker->previewImage->sprite.get(); }

    engine::ScriptedGalleryPicker& gallery;
    GameObject* holder;
    UserTexturePicker* picker;
};

TEST_F(PickerTest, A4000By3000PhotoIsStoredAt1024By768WithItsPreference) {
    Start();
    const fs::path jpeg = data() / "Pictures" / "photo.jpg";
    fs::create_directories(jpeg.parent_path());
    const std::vector<uint8_t> bytes = engine::image_test::EncodeJpeg(4000, 3000, 30, 150, 60);
    ASSERT_TRUE(
        engine::WriteFileAtomic(jpeg, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
    LogCapture log;
    engine::ImageCodec::ResetStats();
    Pick(jpeg.string());
    // One decode, the gallery's: the preview shows the stored pixels without reading them back.
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 1);
    ASSERT_EQ(gallery.requests().size(), 1u);
    EXPECT_EQ(gallery.requests()[0].title, "Pilih gambar untuk tekstur");
    EXPECT_EQ(gallery.requests()[0].mime, "image/*");
    const Decoded stored = ReadPicture(File());
    EXPECT_EQ(stored.width, 1024);
    EXPECT_EQ(stored.height, 768);
    EXPECT_EQ(prefs().GetString("UTXP_BannerMarkas"), File().string());
    ASSERT_NE(picker->previewTexture(), nullptr);
    EXPECT_EQ(RawShown(), picker->previewTexture());
    EXPECT_EQ(SpriteShown(), picker->previewSprite());
    EXPECT_FLOAT_EQ(SpriteShown()->rect.width, 1024);
    EXPECT_TRUE(picker->previewTexture()->IsReadable());
    EXPECT_TRUE(picker->previewTexture()->RawPixels() == stored.rgba);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(render().TemporariesInUse(), 0u);
}

// The file is written but its path can't be stored: the picker's save error, and the key keeps
// its earlier value.
TEST_F(PickerTest, APreferenceStoreThatCannotBeSavedIsASaveError) {
    Start();
    Pick(Picture("first.png", 10, 10));
    ASSERT_EQ(prefs().GetString("UTXP_BannerMarkas"), File().string());
    prefs().SetString("UTXP_BannerMarkas", "/earlier.png");
    FailingPrefs failing(data());
    LogCapture log;
    Pick(Picture("second.png", 12, 12));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "[UserTexturePicker] Gagal menyimpan PNG: "));
    EXPECT_EQ(failing.store().GetString("UTXP_BannerMarkas"), "/earlier.png");
}

// One picked size with its limit, and the size the stored file must have. For example, 300 x 400
// at 100 is divided by 4 and stored as 75 x 100.
struct StoredCase {
    int w, h, maxSize, want_w, want_h;
};

TEST_F(PickerTest, TheStoredSizeFollowsTheLimit) {
    Start();
    const StoredCase cases[] = {
        {5, 2048, 1024, 2, 1024},    // the half goes to the even neighbour
        {300, 400, 1024, 300, 400},  // no larger than the limit: its own size
        {3000, 1000, 0, 2048, 683},  // 0: the gallery load's 2048
        {300, 400, 100, 75, 100},
    };
    for (const StoredCase& c : cases) {
        // The limit is read when the routine runs, so one picker can serve all cases; each pick
        // replaces the file of the one before.
        picker->maxSize = c.maxSize;
        Pick(Picture("p" + std::to_string(c.w) + ".png", c.w, c.h));
        const Decoded stored = ReadPicture(File());
        EXPECT_EQ(stored.width, c.want_w) << c.w << " x " << c.h << " at " << c.maxSize;
        EXPECT_EQ(stored.height, c.want_h) << c.w << " x " << c.h << " at " << c.maxSize;
    }
}

TEST_F(PickerTest, ACancelledPickChangesNothing) {
    Start();
    gallery.QueueCancel(1);
    LogCapture log;
    picker->PickTextureFromGallery();
    // Gives a wrongly started routine enough frames to write something before the checks.
    Step(4);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(prefs().HasKey("UTXP_BannerMarkas"));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST_F(PickerTest, AFailedWriteKeepsTheEarlierFileAndPreference) {
    Start();
    Pick(Picture("first.png", 40, 20, kGrey));
    const auto earlier = engine::ReadFileBytes(File());
    ASSERT_TRUE(earlier);
    const std::string second = Picture("second.png", 60, 30, kGreen);
    prefs().SetString("UTXP_BannerMarkas", "/kept/as/it/was.png");
    {
        LogCapture log;
        engine::testing::FileSizeLimit disk_full(16);
        Pick(second);
        EXPECT_TRUE(
            log.HasContaining(LogLevel::Error, "[UserTexturePicker] Gagal menyimpan PNG: "));
    }
    EXPECT_EQ(engine::ReadFileBytes(File()), earlier);
    EXPECT_EQ(prefs().GetString("UTXP_BannerMarkas"), "/kept/as/it/was.png");
    // The preview shows the earlier file.
    ASSERT_NE(picker->previewTexture(), nullptr);
    EXPECT_EQ(picker->previewTexture()->width(), 40);
    EXPECT_EQ(render().TemporariesInUse(), 0u);
}

// One file claims 30000 x 30000 pixels and the other is no picture at all. Both come back from the
// gallery load as null, which ends the routine before it touches the folder or the preference.
TEST_F(PickerTest, APictureTheGalleryCannotLoadLogsAndChangesNothing) {
    Start();
    const fs::path huge = data() / "Pictures" / "huge.png";
    fs::create_directories(huge.parent_path());
    const std::vector<uint8_t> claim = engine::image_test::PngClaimingSize(30000, 30000);
    ASSERT_TRUE(
        engine::WriteFileAtomic(huge, {reinterpret_cast<const char*>(claim.data()), claim.size()}));
    const fs::path broken = data() / "Pictures" / "broken.png";
    ASSERT_TRUE(engine::WriteFileAtomic(broken, "no picture"));
    for (const fs::path& bad : {huge, broken}) {
        LogCapture log;
        Pick(bad.string());
        EXPECT_TRUE(
            log.Has(LogLevel::Error, "[UserTexturePicker] Gagal memuat gambar dari galeri."))
            << bad;
        EXPECT_FALSE(fs::exists(File()));
    }
}

TEST_F(PickerTest, TheDefaultPreviewComesFromTheMaterialElseTheFallback) {
    Material* m = NewMaterial("Banner");
    Texture2D* own = SolidTexture(8, 8, kGrey);
    m->SetTexture("_BaseMap", own);
    picker->defaultMaterial = Ref<Material>(m);
    Start();
    EXPECT_EQ(picker->previewTexture(), own);  // readable: shown directly
    // Each reset releases the preview and shows the same texture again. The material's texture has
    // to survive, because the picker does not own it.
    for (int i = 0; i < 3; ++i)
        picker->ResetSelection();
    EXPECT_TRUE(own->alive());
    EXPECT_EQ(RawShown(), own);

    // A slot holding a render target: the fallback instead; a non-readable one is copied.
    auto* target = engine::NewAsset<engine::RenderTexture>(8, 8, 0);
    m->SetTexture("_BaseMap", target);
    // Non-readable and larger than the limit: 3000 x 1500 is scaled by 1024 / 3000 to 1024 x 512.
    Texture2D* fallback = SolidTexture(3000, 1500, kGreen, false);
    picker->defaultTextureFallback = Ref<Texture2D>(fallback);
    picker->ResetSelection();
    ASSERT_NE(picker->previewTexture(), nullptr);
    EXPECT_NE(picker->previewTexture(), fallback);
    EXPECT_EQ(picker->previewTexture()->width(), 1024);
    EXPECT_EQ(picker->previewTexture()->height(), 512);
    Ref<Texture2D> copy(picker->previewTexture());
    picker->ResetSelection();
    EXPECT_FALSE(copy);  // the picker's own copy is released
    EXPECT_TRUE(fallback->alive());
}

// The fallback is assigned after the pick, so it can appear only through the reset. The second
// reset finds neither file nor preference and has to stay quiet.
TEST_F(PickerTest, ResetDeletesTheFileAndPreferenceAndShowsTheDefault) {
    Start();
    Pick(Picture("p.png", 20, 10));
    ASSERT_TRUE(fs::exists(File()));
    Texture2D* fallback = SolidTexture(4, 4, kGrey);
    picker->defaultTextureFallback = Ref<Texture2D>(fallback);
    picker->ResetSelection();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(prefs().HasKey("UTXP_BannerMarkas"));
    EXPECT_EQ(picker->previewTexture(), fallback);
    // Nothing left to delete: nothing logged.
    LogCapture log;
    picker->ResetSelection();
    EXPECT_EQ(log.entries().size(), 0u);
}

// The file exists, so Start tries it and does not turn to the default, although a fallback is set.
// Decoding gives null without throwing, which leaves both widgets empty and the log free of
// warnings.
TEST_F(PickerTest, ACorruptFileBeforeTheFirstFrameShowsNothingWithoutAWarning) {
    fs::create_directories(File().parent_path());
    ASSERT_TRUE(engine::WriteFileAtomic(File(), "corrupt"));
    picker->defaultTextureFallback = Ref<Texture2D>(SolidTexture(4, 4, kGrey));
    LogCapture log;
    Start();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(RawShown(), nullptr);
    EXPECT_EQ(SpriteShown(), nullptr);
}

// From "UserTextures" this key leads two folders up, to the parent of the data folder; the data
// folder itself is checked too.
TEST_F(PickerTest, ASaveKeyThatWouldLeaveTheFolderWritesNothing) {
    picker->saveKey = "../../outside";
    Start();
    // Capturing starts after Start, so the warning found below comes from the pick and not from
    // the first preview.
    LogCapture log;
    Pick(Picture("p.png", 8, 8));
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "[UserTexturePicker]"));
    EXPECT_FALSE(fs::exists(data() / "outside.png"));
    EXPECT_FALSE(fs::exists(data().parent_path() / "outside.png"));
    EXPECT_FALSE(prefs().HasKey("UTXP_../../outside"));
}

TEST_F(PickerTest, DestroyedWhileThePickIsOpenNothingHappens) {
    Start();
    picker->PickTextureFromGallery();
    ASSERT_TRUE(gallery.IsOpen());
    engine::Destroy(holder);
    Step();
    gallery.Answer(Picture("late.png", 8, 8));
    Step(3);
    EXPECT_FALSE(fs::exists(File()));
}

// Both objects were made by the picker, a decoded texture and a sprite on top of it, so both
// references must be empty after the holder is destroyed.
TEST_F(PickerTest, ThePreviewIsReleasedWithThePicker) {
    Start();
    Pick(Picture("p.png", 8, 8));
    Ref<Texture2D> preview(picker->previewTexture());
    Ref<engine::Sprite> sprite(picker->previewSprite());
    ASSERT_TRUE(preview);
    ASSERT_TRUE(sprite);
    engine::Destroy(holder);
    EXPECT_FALSE(preview);
    EXPECT_FALSE(sprite);
}

// The binder shows a new picture at its refresh after the pick: the focus comes back before
// the picker's routine has written the file, so that refresh still shows the earlier picture.
TEST_F(PickerTest, ABinderShowsThePickAtTheNextFocusRegain) {
    Material* banner = NewMaterial("Banner");
    MeshRenderer* r = RendererOn(nullptr, "Billboard", {banner});
    GameObject* b = world().CreateObject("Binder");
    b->SetActive(false);
    auto* binder = b->AddComponent<UserTextureBinder>();
    binder->targetRenderer = Ref<engine::Renderer>(r);
    Start();
    Pick(Picture("first.png", 10, 10, kGrey));
    b->SetActive(true);
    Step();
    ASSERT_NE(binder->currentTexture(), nullptr);
    EXPECT_EQ(binder->currentTexture()->width(), 10);

    gallery.QueuePath(Picture("second.png", 12, 12, kGreen), 2);
    picker->PickTextureFromGallery();
    Step(3);  // focus lost, then regained with the answer; the write is a frame later
    EXPECT_EQ(binder->currentTexture()->width(), 10);
    FinishPick();
    EXPECT_EQ(ReadPicture(File()).width, 12);
    te_.engine().SetFocus(false);
    Step();
    te_.engine().SetFocus(true);
    Step();
    EXPECT_EQ(binder->currentTexture()->width(), 12);
    EXPECT_EQ(Shown(r, 0), binder->currentTexture());
}

}  // namespace
}  // namespace game
