#include "textures/garage_truck_texture_ui.h"

#include "platform/core/log.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/render/image_test_support.h"
#include "platform/render/offscreen_device_test_support.h"
#include "platform/render/png_encoder.h"
#include "platform/render/render_texture.h"
#include "platform/ui/button.h"
#include "platform/ui/raw_image.h"
#include "textures/textures_test_support.h"
#include "textures/truck_custom_texture_store.h"
#include "textures/truck_id_tag.h"

namespace game {
namespace {

using namespace textures_test;
using engine::LogCapture;
using engine::LogLevel;

constexpr Color32 kBlue{20, 40, 220, 255};
constexpr Color32 kRed{220, 30, 20, 255};

class GarageEditorTest : public TexturesTest {
  protected:
    GarageEditorTest() : picker(engine::ScriptedGalleryPicker::Install(te_.engine())) {
        box = NewMaterial("TruckBox");
        cab = NewMaterial("TruckCab");
        spawn = world().CreateObject("SpawnPoint");
        ui_object = world().CreateObject("LiveryPanel");
        // Switched off before the component is added, so that the hint, the buttons and the
        // preview image are all wired by the time Open turns the panel on.
        ui_object->SetActive(false);
        ui = ui_object->AddComponent<GarageTruckTextureUI>();
        ui->spawnRootHint = Ref<engine::Transform>(spawn->transform());
        auto button = [&](const char* name) {
            GameObject* go = world().CreateObject(name, ui_object->transform());
            return Ref<engine::Button>(go->AddComponent<engine::Button>());
        };
        ui->pickButton = button("Pick");
        ui->saveButton = button("Save");
        ui->resetButton = button("Reset");
        ui->cancelButton = button("Cancel");
        ui->previewRawImage =
            Ref<engine::RawImage>(world()
                                      .CreateObject("Preview", ui_object->transform())
                                      ->AddComponent<engine::RawImage>());
    }

    // A garage model: a box renderer with the listed material on two slots, a cab renderer.
    GameObject* Truck(const std::string& id, bool withList = true) {
        GameObject* truck = world().CreateObject("Truck_" + id, spawn->transform());
        GameObject* model = world().CreateObject("Model", truck->transform());
        if (!id.empty())
            model->AddComponent<TruckIdTag>()->id = id;
        if (withList) {
            auto* list = model->AddComponent<TruckTextureTargetsByMaterial>();
            list->targets.push_back(MaterialTarget{Ref<Material>(box), ""});
        }
        RendererOn(model, "Box", {box, cab, box});
        RendererOn(model, "Cab", {cab});
        return truck;
    }
    MeshRenderer* BoxOf(GameObject* truck) {
        return truck->GetComponentsInChildren<MeshRenderer>(true)[0];
    }
    MeshRenderer* CabOf(GameObject* truck) {
        return truck->GetComponentsInChildren<MeshRenderer>(true)[1];
    }
    void Open() {
        ui_object->SetActive(true);
        Step();
        FinishDecodes();
    }
    std::string Picture(const std::string& name, int w, int h, Color32 c) {
        const fs::path file = data() / "Pictures" / name;
        WritePng(file, w, h, c);
        return file.string();
    }
    std::string SaveLivery(const std::string& id, Color32 c) {
        const std::string file = TruckCustomTextureStore::BuildFilePath(id);
        WritePng(file, 4, 4, c);
        TruckCustomTextureStore::SavePath(id, file);
        return file;
    }
    // Picks a picture through the scripted picker; the answer comes inside the pick call.
    // The gallery load runs on a worker thread: the frames until it is done.
    void Pick(const std::string& path) {
        picker.QueuePath(path);
        ui->pickButton->onClick.Invoke();
        Settle();
    }
    void Settle() {
        engine::GalleryService::Current()->WaitForLoads();
        Step(2);
    }
    // Saves the preview: the encoding and the write run on a worker, and the save ends at the
    // start of a later frame.
    void Save() {
        ui->saveButton->onClick.Invoke();
        engine::PngEncoder::Current()->WaitForEncodes();
        Step();
    }
    static Color32 First(engine::Texture* t) {
        return static_cast<Texture2D*>(t)->GetPixels32().front();
    }

    engine::ScriptedGalleryPicker& picker;
    Material* box;
    Material* cab;
    GameObject* spawn;
    GameObject* ui_object;
    GarageTruckTextureUI* ui;
};

TEST_F(GarageEditorTest, APickIsPaintedOnExactlyTheListedSlotsAndSavedAsAPng) {
    GameObject* truck = Truck("rusa_bak");
    Open();
    EXPECT_EQ(ui->currentTruckId(), "rusa_bak");
    Pick(Picture("wide.png", 4000, 3000, kBlue));
    ASSERT_EQ(picker.requests().size(), 1u);
    EXPECT_EQ(picker.requests()[0].title, "Pilih gambar");
    EXPECT_EQ(picker.requests()[0].mime, "image/*");

    Texture2D* preview = ui->previewTexture();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(ui->hasUnsavedPreview());
    EXPECT_TRUE(preview->IsReadable());
    EXPECT_EQ(preview->width(), 2048);
    EXPECT_EQ(preview->height(), 1536);
    EXPECT_EQ(Shown(BoxOf(truck), 0), preview);
    EXPECT_EQ(Shown(BoxOf(truck), 2), preview);
    EXPECT_FALSE(BoxOf(truck)->HasPropertyBlock(1));
    EXPECT_FALSE(CabOf(truck)->HasPropertyBlock(0));
    EXPECT_EQ(box->MainTexture().get(), nullptr);
    EXPECT_TRUE(ui->saveButton->interactable);
    EXPECT_FALSE(ui->resetButton->interactable);
    EXPECT_EQ(ui->previewRawImage->texture.get(), preview);

    const size_t assets = engine::AssetStore::Current().size();
    LogCapture log;
    Save();
    const fs::path file = data() / "CustomTruckTextures" / "rusa_bak.png";
    EXPECT_EQ(prefs().GetString("trucktex.path.rusa_bak"), file.string());
    EXPECT_TRUE(log.Has(LogLevel::Info, "[GarageTexture] Saved: " + file.string()));
    EXPECT_TRUE(
        log.Has(LogLevel::Info, "[GarageTexture] InterstitialAdManager tidak ditemukan di scene."));
    const Decoded saved = ReadPicture(file);
    EXPECT_EQ(saved.width, 2048);
    EXPECT_EQ(saved.height, 1536);
    ASSERT_FALSE(saved.rgba.empty());
    EXPECT_EQ(saved.rgba[0], kBlue.r);
    EXPECT_EQ(saved.rgba[2], kBlue.b);
    // The truck now shows the file as saved; the preview stays alive, unsaved no more.
    EXPECT_FALSE(ui->hasUnsavedPreview());
    EXPECT_EQ(ui->previewTexture(), preview);
    EXPECT_EQ(Shown(BoxOf(truck), 0), ui->appliedSavedTexture());
    EXPECT_FALSE(ui->saveButton->interactable);
    EXPECT_TRUE(ui->resetButton->interactable);
    // The image shows the livery as painted; no readable or reduced copy was made and the file
    // was not read back: one texture more, the saved livery.
    EXPECT_EQ(ui->previewRawImage->texture.get(), ui->appliedSavedTexture());
    EXPECT_EQ(engine::AssetStore::Current().size(), assets + 1);
    // A later refresh reads the file again for the image, as before the save.
    ui_object->SetActive(false);
    ui_object->SetActive(true);
    FinishDecodes();
    ASSERT_NE(ui->uiPreviewSavedTexture(), nullptr);
    EXPECT_EQ(ui->previewRawImage->texture.get(), ui->uiPreviewSavedTexture());
    EXPECT_EQ(First(ui->uiPreviewSavedTexture()), kBlue);
}

TEST_F(GarageEditorTest, OnTheOffscreenDeviceTheSavedFileHoldsThePickedPicture) {
    engine::testing::OffscreenDevice device;
    if (!device.ok())
        GTEST_SKIP() << "no offscreen OpenGL context: " << device.why();
    Truck("rusa_bak");
    Open();
    const fs::path jpeg = data() / "Pictures" / "photo.jpg";
    fs::create_directories(jpeg.parent_path());
    const std::vector<uint8_t> bytes = engine::image_test::EncodeJpeg(600, 300, 30, 160, 60);
    ASSERT_TRUE(
        engine::WriteFileAtomic(jpeg, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
    Pick(jpeg.string());
    ASSERT_NE(ui->previewTexture(), nullptr);
    const Color32 p = First(ui->previewTexture());
    EXPECT_NEAR(p.r, 30, 3);
    EXPECT_NEAR(p.g, 160, 3);
    Save();
    const Decoded saved = ReadPicture(data() / "CustomTruckTextures" / "rusa_bak.png");
    EXPECT_EQ(saved.width, 600);
    ASSERT_FALSE(saved.rgba.empty());
    EXPECT_NEAR(saved.rgba[1], 160, 3);
    EXPECT_EQ(render().TemporariesInUse(), 0u);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

TEST_F(GarageEditorTest, AFailedSaveKeepsTheEarlierLiveryAndThePreview) {
    GameObject* truck = Truck("rusa_bak");
    const std::string earlier = SaveLivery("rusa_bak", kRed);
    const auto earlier_bytes = engine::ReadFileBytes(earlier);
    Open();
    Pick(Picture("new.png", 300, 200, kBlue));
    Texture2D* preview = ui->previewTexture();
    ASSERT_NE(preview, nullptr);
    const size_t assets = engine::AssetStore::Current().size();
    {
        LogCapture log;
        engine::testing::FileSizeLimit disk_full(16);
        Save();
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, "[GarageTexture] Gagal menyimpan: "));
    }
    EXPECT_EQ(engine::ReadFileBytes(earlier), earlier_bytes);
    EXPECT_EQ(prefs().GetString("trucktex.path.rusa_bak"), earlier);
    EXPECT_TRUE(ui->hasUnsavedPreview());
    EXPECT_EQ(Shown(BoxOf(truck), 0), preview);
    EXPECT_TRUE(ui->saveButton->interactable);
    EXPECT_EQ(engine::AssetStore::Current().size(), assets);

    // A target that can't be replaced (a folder in its place) fails the same way.
    fs::remove(earlier);
    fs::create_directories(fs::path(earlier) / "inside");
    LogCapture log;
    Save();
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "[GarageTexture] Gagal menyimpan: "));
    EXPECT_TRUE(ui->hasUnsavedPreview());
    // Cancel shows what is saved (the key's file is gone: the truck is cleared).
    ui->cancelButton->onClick.Invoke();
    EXPECT_EQ(ui->previewTexture(), nullptr);
    EXPECT_FALSE(BoxOf(truck)->HasPropertyBlock(0));
}

// The file is written but the key can't be stored: a save failure like any other, with the
// earlier key, the unsaved preview and Save all kept for another try.
TEST_F(GarageEditorTest, APreferenceStoreThatCannotBeSavedFailsTheSave) {
    GameObject* truck = Truck("rusa_bak");
    const std::string earlier = SaveLivery("rusa_bak", kRed);
    Open();
    Pick(Picture("new.png", 300, 200, kBlue));
    Texture2D* preview = ui->previewTexture();
    {
        FailingPrefs failing(data());
        LogCapture log;
        Save();
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, "[GarageTexture] Gagal menyimpan: "));
        EXPECT_FALSE(log.HasContaining(LogLevel::Info, "[GarageTexture] Saved: "));
        EXPECT_EQ(failing.store().GetString("trucktex.path.rusa_bak"), earlier);
    }
    EXPECT_TRUE(ui->hasUnsavedPreview());
    EXPECT_EQ(Shown(BoxOf(truck), 0), preview);
    EXPECT_TRUE(ui->saveButton->interactable);
    // The store well again, the same preview saves.
    LogCapture log;
    Save();
    EXPECT_TRUE(log.HasContaining(LogLevel::Info, "[GarageTexture] Saved: "));
    EXPECT_FALSE(ui->hasUnsavedPreview());
}

// While the file is written the frames go on: Save and Reset wait, the key and the log line come
// when the write has ended, and a picture picked meanwhile stays the unsaved preview.
TEST_F(GarageEditorTest, TheSaveEndsAfterItsWriteAndAPickMeanwhileStaysThePreview) {
    GameObject* truck = Truck("rusa_bak");
    Open();
    Pick(Picture("first.png", 64, 64, kBlue));
    LogCapture log;
    ui->saveButton->onClick.Invoke();
    EXPECT_TRUE(ui->saving());
    EXPECT_FALSE(ui->saveButton->interactable);
    EXPECT_FALSE(ui->resetButton->interactable);
    EXPECT_FALSE(prefs().HasKey("trucktex.path.rusa_bak"));
    EXPECT_FALSE(log.HasContaining(LogLevel::Info, "[GarageTexture] Saved: "));
    ui->saveButton->onClick.Invoke();  // a second click while saving does nothing
    EXPECT_TRUE(log.Has(LogLevel::Info, "[GarageTexture] Livery masih disimpan."));
    EXPECT_EQ(engine::PngEncoder::Current()->running(), 1);
    Pick(Picture("second.png", 32, 32, kRed));
    Texture2D* second = ui->previewTexture();
    engine::PngEncoder::Current()->WaitForEncodes();
    Step();
    EXPECT_FALSE(ui->saving());
    EXPECT_TRUE(log.Has(
        LogLevel::Info,
        "[GarageTexture] Saved: " + (data() / "CustomTruckTextures" / "rusa_bak.png").string()));
    EXPECT_EQ(ReadPicture(data() / "CustomTruckTextures" / "rusa_bak.png").width, 64);
    EXPECT_TRUE(ui->hasUnsavedPreview());
    EXPECT_EQ(Shown(BoxOf(truck), 0), second);
    EXPECT_TRUE(ui->saveButton->interactable);
    EXPECT_TRUE(ui->resetButton->interactable);
}

// The panel goes while its file is written: the file is still written whole, and nothing
// reaches the destroyed editor.
TEST_F(GarageEditorTest, DestroyedWhileSavingTheFileIsStillWrittenWhole) {
    Truck("rusa_bak");
    Open();
    Pick(Picture("p.png", 64, 32, kBlue));
    ui->saveButton->onClick.Invoke();
    engine::Destroy(ui_object);
    Step();
    engine::PngEncoder::Current()->WaitForEncodes();
    Step(3);
    EXPECT_EQ(ReadPicture(data() / "CustomTruckTextures" / "rusa_bak.png").width, 64);
    EXPECT_FALSE(prefs().HasKey("trucktex.path.rusa_bak"));
}

TEST_F(GarageEditorTest, TheSavedLiveryIsPaintedOnOpenAndResetRemovesKeyAndFile) {
    GameObject* truck = Truck("rusa_bak");
    const std::string file = SaveLivery("rusa_bak", kRed);
    Open();
    ASSERT_NE(ui->appliedSavedTexture(), nullptr);
    EXPECT_EQ(First(Shown(BoxOf(truck), 0)), kRed);
    EXPECT_TRUE(ui->resetButton->interactable);
    ui->resetButton->onClick.Invoke();
    EXPECT_FALSE(prefs().HasKey("trucktex.path.rusa_bak"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(BoxOf(truck)->HasPropertyBlock(0));
    EXPECT_EQ(ui->appliedSavedTexture(), nullptr);
    EXPECT_FALSE(ui->resetButton->interactable);
    // A key whose file is gone: Reset is offered and still clears the key.
    TruckCustomTextureStore::SavePath("rusa_bak", "/nowhere/x.png");
    ui->OnDisable();
    ui->OnEnable();
    FinishDecodes();
    EXPECT_TRUE(ui->resetButton->interactable);
    ui->resetButton->onClick.Invoke();
    EXPECT_FALSE(prefs().HasKey("trucktex.path.rusa_bak"));
}

// The truck's paint and the preview image are two textures of one decode of the file; a file
// changed since is decoded anew at the next showing.
TEST_F(GarageEditorTest, ShowingASavedLiveryDecodesItsFileOnce) {
    GameObject* truck = Truck("rusa_bak");
    SaveLivery("rusa_bak", kRed);
    engine::ImageCodec::ResetStats();
    Open();
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 1);
    Texture2D* painted = ui->appliedSavedTexture();
    Texture2D* shown = ui->uiPreviewSavedTexture();
    ASSERT_NE(painted, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(painted, shown);
    EXPECT_EQ(First(Shown(BoxOf(truck), 0)), kRed);
    EXPECT_EQ(First(shown), kRed);

    SaveLivery("rusa_bak", kBlue);
    engine::ImageCodec::ResetStats();
    ui->OnDisable();
    ui->OnEnable();
    FinishDecodes();
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 1);
    EXPECT_EQ(First(Shown(BoxOf(truck), 0)), kBlue);
    EXPECT_EQ(First(ui->uiPreviewSavedTexture()), kBlue);
}

// A -> B -> A before any decode is done: the late pictures of the trucks no longer shown paint
// nothing, and A ends with its own livery from the decode of the last action.
TEST_F(GarageEditorTest, ALateLiveryOfATruckNoLongerShownPaintsNothing) {
    SaveLivery("rusa_bak", kRed);
    SaveLivery("kenari_boks", kBlue);
    GameObject* first = Truck("rusa_bak");
    GameObject* second = nullptr;
    engine::ImageCodec::ResetStats();
    {
        BusyWorkers busy;
        ui_object->SetActive(true);
        Step();
        EXPECT_TRUE(ui->loadingSavedLivery());
        EXPECT_FALSE(BoxOf(first)->HasPropertyBlock(0));

        first->SetActive(false);
        second = Truck("kenari_boks");
        te_.StepSeconds(0.3f);
        EXPECT_EQ(ui->currentTruckId(), "kenari_boks");
        EXPECT_EQ(ui->previewRawImage->texture.get(), nullptr);

        second->SetActive(false);
        first->SetActive(true);
        te_.StepSeconds(0.3f);
        EXPECT_EQ(ui->currentTruckId(), "rusa_bak");
        EXPECT_TRUE(ui->loadingSavedLivery());
    }
    FinishDecodes();
    EXPECT_FALSE(ui->loadingSavedLivery());
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 3);
    ASSERT_NE(ui->appliedSavedTexture(), nullptr);
    EXPECT_EQ(First(ui->appliedSavedTexture()), kRed);
    EXPECT_EQ(Shown(BoxOf(first), 0), ui->appliedSavedTexture());
    EXPECT_FALSE(BoxOf(second)->HasPropertyBlock(0));
    EXPECT_EQ(First(ui->uiPreviewSavedTexture()), kRed);
    EXPECT_EQ(ui->previewRawImage->texture.get(), ui->uiPreviewSavedTexture());
    // Only the last action's textures are alive.
    Step(3);
    EXPECT_EQ(First(Shown(BoxOf(first), 0)), kRed);
}

// A picture picked while the saved livery is still decoding is the later action: it stays painted.
TEST_F(GarageEditorTest, APickWhileTheSavedLiveryDecodesStaysPainted) {
    GameObject* truck = Truck("rusa_bak");
    SaveLivery("rusa_bak", kRed);
    const std::string picture = Picture("p.png", 16, 16, kBlue);
    Open();
    {
        BusyWorkers busy;
        ui->OnDisable();
        ui->OnEnable();
        EXPECT_TRUE(ui->loadingSavedLivery());
        picker.QueuePath(picture);
        ui->pickButton->onClick.Invoke();
        Settle();
        EXPECT_TRUE(ui->hasUnsavedPreview());
    }
    FinishDecodes();
    ASSERT_NE(ui->previewTexture(), nullptr);
    EXPECT_TRUE(ui->hasUnsavedPreview());
    EXPECT_EQ(Shown(BoxOf(truck), 0), ui->previewTexture());
    EXPECT_TRUE(ui->saveButton->interactable);
}

// Cancel goes back to the saved livery once it is decoded: meanwhile the picture stays painted but
// can no longer be saved.
TEST_F(GarageEditorTest, CancelPaintsTheSavedLiveryOnceDecoded) {
    GameObject* truck = Truck("rusa_bak");
    SaveLivery("rusa_bak", kRed);
    Open();
    Pick(Picture("p.png", 16, 16, kBlue));
    Texture2D* preview = ui->previewTexture();
    ASSERT_NE(preview, nullptr);
    {
        BusyWorkers busy;
        ui->cancelButton->onClick.Invoke();
        Step(2);
        EXPECT_TRUE(ui->loadingSavedLivery());
        EXPECT_FALSE(ui->hasUnsavedPreview());
        EXPECT_FALSE(ui->saveButton->interactable);
        EXPECT_EQ(Shown(BoxOf(truck), 0), preview);
    }
    FinishDecodes();
    EXPECT_EQ(ui->previewTexture(), nullptr);
    ASSERT_NE(ui->appliedSavedTexture(), nullptr);
    EXPECT_EQ(Shown(BoxOf(truck), 0), ui->appliedSavedTexture());
    EXPECT_EQ(First(ui->appliedSavedTexture()), kRed);
    EXPECT_EQ(First(ui->uiPreviewSavedTexture()), kRed);
}

// A saved file that is damaged or too big to read: the truck keeps its own look and the image is
// empty; only the refused one is logged, as an error.
TEST_F(GarageEditorTest, ADamagedSavedLiveryLeavesTheTruckItsOwnLook) {
    const std::vector<uint8_t> claim = engine::image_test::PngClaimingSize(30000, 30000);
    struct Case {
        const char* what;
        std::string bytes;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"garbage", "not a picture at all", false},
        {"truncated", PngBytes(64, 64, kRed).substr(0, 60), false},
        {"oversized", std::string(claim.begin(), claim.end()), true},
    };
    GameObject* good = Truck("rusa_bak");
    SaveLivery("rusa_bak", kRed);
    Open();
    ASSERT_NE(ui->appliedSavedTexture(), nullptr);
    GameObject* shown = good;
    for (const Case& c : cases) {
        const std::string file = TruckCustomTextureStore::BuildFilePath("kenari_boks");
        ASSERT_TRUE(engine::WriteFileAtomic(file, c.bytes)) << c.what;
        TruckCustomTextureStore::SavePath("kenari_boks", file);
        // From a truck with a livery to the damaged one.
        shown->SetActive(false);
        good->SetActive(true);
        te_.StepSeconds(0.3f);
        FinishDecodes();
        ASSERT_NE(ui->appliedSavedTexture(), nullptr) << c.what;
        good->SetActive(false);
        shown = Truck("kenari_boks");
        LogCapture log;
        te_.StepSeconds(0.3f);
        FinishDecodes();
        EXPECT_EQ(ui->currentTruckId(), "kenari_boks") << c.what;
        EXPECT_FALSE(BoxOf(shown)->HasPropertyBlock(0)) << c.what;
        EXPECT_EQ(ui->appliedSavedTexture(), nullptr) << c.what;
        EXPECT_EQ(ui->previewRawImage->texture.get(), nullptr) << c.what;
        EXPECT_EQ(log.HasContaining(LogLevel::Error, "[GarageTexture] Gagal load: "), c.logged)
            << c.what;
        EXPECT_EQ(log.HasContaining(LogLevel::Error, file + ": the picture is 30000 x 30000"),
                  c.logged)
            << c.what;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << c.what;
        EXPECT_TRUE(ui->resetButton->interactable) << c.what;
    }
}

TEST_F(GarageEditorTest, CancelWithoutAPreviewOnASavedLiveryDoesNothing) {
    Truck("rusa_bak");
    SaveLivery("rusa_bak", kRed);
    Open();
    engine::Texture2D* shown = ui->uiPreviewSavedTexture();
    ASSERT_NE(shown, nullptr);
    ui->cancelButton->onClick.Invoke();
    EXPECT_EQ(ui->uiPreviewSavedTexture(), shown);
}

TEST_F(GarageEditorTest, ACancelledPickChangesNothing) {
    Truck("rusa_bak");
    Open();
    picker.QueueCancel(2);
    ui->pickButton->onClick.Invoke();
    Step(4);
    EXPECT_EQ(ui->previewTexture(), nullptr);
    EXPECT_FALSE(ui->hasUnsavedPreview());
}

TEST_F(GarageEditorTest, AnUndecodablePickKeepsTheEarlierPreviewAndWarns) {
    GameObject* truck = Truck("rusa_bak");
    Open();
    Pick(Picture("good.png", 64, 32, kBlue));
    Texture2D* preview = ui->previewTexture();
    ASSERT_NE(preview, nullptr);
    const fs::path broken = data() / "Pictures" / "broken.png";
    ASSERT_TRUE(engine::WriteFileAtomic(broken, "not a picture at all"));
    const fs::path huge = data() / "Pictures" / "huge.png";
    const std::vector<uint8_t> claim = engine::image_test::PngClaimingSize(30000, 30000);
    ASSERT_TRUE(
        engine::WriteFileAtomic(huge, {reinterpret_cast<const char*>(claim.data()), claim.size()}));
    for (const fs::path& bad : {broken, huge}) {
        LogCapture log;
        Pick(bad.string());
        EXPECT_TRUE(log.HasContaining(LogLevel::Warning,
                                      "[GarageTexture] Gagal decode gambar: " + bad.string()))
            << bad;
        EXPECT_EQ(ui->previewTexture(), preview);
        EXPECT_TRUE(ui->hasUnsavedPreview());
        EXPECT_EQ(Shown(BoxOf(truck), 0), preview);
    }
}

TEST_F(GarageEditorTest, DestroyedWhilePickingTheAnswerIsDropped) {
    Truck("rusa_bak");
    Open();
    ui->pickButton->onClick.Invoke();
    EXPECT_TRUE(picker.IsOpen());
    engine::Destroy(ui_object);
    Step();
    picker.Answer(Picture("late.png", 8, 8, kBlue));
    Step(3);
    EXPECT_FALSE(fs::exists(data() / "CustomTruckTextures"));
}

TEST_F(GarageEditorTest, SwitchingTrucksKeepsOrDropsTheUnsavedPreview) {
    GameObject* first = Truck("rusa_bak");
    Open();
    Pick(Picture("p.png", 16, 16, kBlue));
    Texture2D* preview = ui->previewTexture();
    ASSERT_NE(preview, nullptr);

    // To a truck without a livery: pending, not painted, still saveable for the new truck.
    first->SetActive(false);
    GameObject* second = Truck("kenari_boks");
    te_.StepSeconds(0.3f);
    FinishDecodes();
    EXPECT_EQ(ui->currentTruckId(), "kenari_boks");
    EXPECT_TRUE(ui->hasUnsavedPreview());
    EXPECT_FALSE(BoxOf(second)->HasPropertyBlock(0));
    EXPECT_EQ(ui->previewRawImage->texture.get(), preview);
    EXPECT_TRUE(ui->saveButton->interactable);

    // To a truck with a livery: the preview leaves the view and Save is disabled.
    SaveLivery("pelikan_datar", kRed);
    second->SetActive(false);
    GameObject* third = Truck("pelikan_datar");
    te_.StepSeconds(0.3f);
    FinishDecodes();
    EXPECT_EQ(ui->currentTruckId(), "pelikan_datar");
    EXPECT_FALSE(ui->hasUnsavedPreview());
    EXPECT_EQ(First(Shown(BoxOf(third), 0)), kRed);
    EXPECT_FALSE(ui->saveButton->interactable);
}

TEST_F(GarageEditorTest, ATruckWithoutIdWarnsEachTimeAndIsLeftAlone) {
    GameObject* truck = Truck("", false);
    LogCapture log;
    Open();
    EXPECT_TRUE(
        log.Has(LogLevel::Warning, "[GarageTexture] TruckIdTag.id belum diisi pada prefab ini."));
    EXPECT_EQ(ui->currentTruck(), truck);
    EXPECT_FALSE(ui->resetButton->interactable);
    // Invoke runs the handlers whatever the button's interactable flag says; Reset below is
    // disabled and still warns. That is how the handlers' own checks are reached.
    ui->saveButton->onClick.Invoke();
    EXPECT_TRUE(
        log.Has(LogLevel::Warning,
                "[GarageTexture] Tidak ada preview untuk disimpan atau truckId belum terdeteksi."));
    ui->resetButton->onClick.Invoke();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[GarageTexture] TruckId belum terdeteksi."));
}

// Of the three, the first is inactive and the last two are both active, so the answer must be the
// earlier of those two.
TEST_F(GarageEditorTest, DetectionTakesTheFirstActiveTaggedTruck) {
    GameObject* hidden = Truck("a");
    hidden->SetActive(false);
    GameObject* shown = Truck("b");
    Truck("c");
    Open();
    EXPECT_EQ(ui->currentTruck(), shown);
}

TEST_F(GarageEditorTest, WithoutATargetListTheWholeTruckIsPainted) {
    GameObject* truck = Truck("rusa_bak", false);
    Open();
    Pick(Picture("p.png", 8, 8, kBlue));
    for (int slot : {0, 1, 2})
        EXPECT_EQ(Shown(BoxOf(truck), slot), ui->previewTexture()) << slot;
    EXPECT_EQ(Shown(CabOf(truck), 0), ui->previewTexture());
}

TEST_F(GarageEditorTest, AListWhoseRowsGiveNoPropertyPaintsNothingSilently) {
    Material* bare = NewMaterial("Bare", ShaderWith({}));
    GameObject* truck = Truck("rusa_bak", false);
    truck->GetComponentInChildren<TruckIdTag>()
        ->gameObject()
        ->AddComponent<TruckTextureTargetsByMaterial>()
        ->targets.push_back(MaterialTarget{Ref<Material>(bare), ""});
    Open();
    LogCapture log;
    Pick(Picture("p.png", 8, 8, kBlue));
    EXPECT_FALSE(BoxOf(truck)->HasPropertyBlock(0));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST_F(GarageEditorTest, BlocksAreCachedPerSlotAndClearingRemovesEveryBlock) {
    GameObject* truck = Truck("rusa_bak");
    engine::MaterialPropertyBlock other;
    other.SetFloat("_Other", 1);
    CabOf(truck)->SetPropertyBlock(other, 0);
    Open();
    Pick(Picture("a.png", 8, 8, kBlue));
    EXPECT_EQ(ui->cachedBlocks(), 2u);
    Pick(Picture("b.png", 8, 8, kRed));
    EXPECT_EQ(ui->cachedBlocks(), 2u);
    EXPECT_EQ(First(Shown(BoxOf(truck), 0)), kRed);
    ui->cancelButton->onClick.Invoke();  // no saved livery: the truck is cleared
    EXPECT_FALSE(BoxOf(truck)->HasPropertyBlock(0));
    EXPECT_FALSE(CabOf(truck)->HasPropertyBlock(0));
    EXPECT_EQ(ui->cachedBlocks(), 0u);
}

TEST_F(GarageEditorTest, MaterialModePaintsInstancesAndResetGoesBackToTheAssets) {
    ui->useMaterialPropertyBlock = false;
    GameObject* truck = Truck("rusa_bak");
    Open();
    Pick(Picture("a.png", 8, 8, kBlue));
    MeshRenderer* r = BoxOf(truck);
    ASSERT_TRUE(r->HasInstancedMaterials());
    engine::Material* copy = r->DrawMaterial(0);
    EXPECT_EQ(copy->name(), "TruckBox (Instance)");
    EXPECT_EQ(copy->MainTexture().get(), ui->previewTexture());
    EXPECT_EQ(r->DrawMaterial(1)->MainTexture().get(), nullptr);  // the cab slot, copied, unpainted
    EXPECT_EQ(box->MainTexture().get(), nullptr);
    Pick(Picture("b.png", 8, 8, kRed));
    EXPECT_EQ(r->DrawMaterial(0), copy);
    EXPECT_EQ(copy->MainTexture().get(), ui->previewTexture());
    ui->cancelButton->onClick.Invoke();
    EXPECT_FALSE(r->HasInstancedMaterials());
    EXPECT_EQ(r->DrawMaterial(0), box);
}

TEST_F(GarageEditorTest, AFailedReductionLeavesNoCopyAndRestoresTheTarget) {
    Truck("rusa_bak");
    Open();
    Pick(Picture("p.png", 300, 200, kBlue));
    ui->maxSaveSize = 100;  // the save now reduces the preview through the device
    auto* outer = engine::NewAsset<engine::RenderTexture>(8, 8, 0);
    engine::RenderTexture::SetActive(outer);
    const size_t assets = engine::AssetStore::Current().size();
    render().failing_read_backs = 1;
    LogCapture log;
    ui->saveButton->onClick.Invoke();
    EXPECT_GE(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(engine::RenderTexture::active(), outer);
    EXPECT_EQ(render().TemporariesInUse(), 0u);
    Step(3);  // destroyed textures are freed two frames on
    EXPECT_LE(engine::AssetStore::Current().size(), assets + 1);  // the pooled temporary
    EXPECT_FALSE(prefs().HasKey("trucktex.path.rusa_bak"));
    EXPECT_FALSE(fs::exists(data() / "CustomTruckTextures" / "rusa_bak.png"));
    EXPECT_TRUE(ui->hasUnsavedPreview());
    engine::RenderTexture::SetActive(nullptr);
    // With the device well again the same save writes the reduced picture.
    Save();
    EXPECT_EQ(ReadPicture(data() / "CustomTruckTextures" / "rusa_bak.png").width, 100);
    EXPECT_EQ(ui->previewTexture()->width(), 300);
}

struct ResizeCase {
    int w, h, max, want_w, want_h;
};

// The rows to watch are the halves, where 2.5 and 1.5 both end at 2, and the thin picture, where
// 0.68 rounds to 1. A longest side equal to the limit, or a limit of 0, must leave the size alone.
TEST(GarageResize, FollowsTheScaleRule) {
    const ResizeCase cases[] = {
        {4000, 3000, 2048, 2048, 1536},
        {6000, 4000, 2048, 2048, 1365},
        {3000, 3000, 2048, 2048, 2048},
        {3000, 1, 2048, 2048, 1},
        {10, 5, 5, 5, 2},
        {10, 3, 5, 5, 2},
        {2048, 1000, 2048, 2048, 1000},
        {4000, 3000, 0, 4000, 3000},
    };
    for (const ResizeCase& c : cases)
        EXPECT_EQ(GarageTruckTextureUI::ResizedSize(c.w, c.h, c.max),
                  std::make_pair(c.want_w, c.want_h))
            << c.w << " x " << c.h << " at " << c.max;
}

}  // namespace
}  // namespace game
