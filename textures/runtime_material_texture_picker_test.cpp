#include "textures/runtime_material_texture_picker.h"

#include "platform/core/log.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/render/png_encoder.h"
#include "platform/render/render_texture.h"
#include "textures/textures_test_support.h"

namespace game {
namespace {

using namespace textures_test;
using engine::LogCapture;
using engine::LogLevel;

constexpr Color32 kGreen{10, 200, 10, 255};

class MaterialPickerTest : public TexturesTest {
  protected:
    MaterialPickerTest() : gallery(engine::ScriptedGalleryPicker::Install(te_.engine())) {
        own = SolidTexture(4, 4, {1, 2, 3, 255});
        wall = NewMaterial("Wall");
        wall->SetTexture("_BaseMap", own);
        renderer = RendererOn(nullptr, "Wall", {wall});
    }
    RuntimeMaterialTexturePicker* Make(const std::string& prefsKey = "UserChosenTexturePath") {
        GameObject* go = world().CreateObject("Picker");
        go->SetActive(false);
        auto* p = go->AddComponent<RuntimeMaterialTexturePicker>();
        p->targetRenderer = Ref<engine::Renderer>(renderer);
        p->prefsKey = prefsKey;
        p->previewRawImage = Ref<engine::RawImage>(
            world().CreateObject("Raw", go->transform())->AddComponent<engine::RawImage>());
        p->previewImage = Ref<engine::Image>(
            world().CreateObject("Img", go->transform())->AddComponent<engine::Image>());
        return p;
    }
    void Start(RuntimeMaterialTexturePicker* p) {
        p->gameObject()->SetActive(true);
        Step();
    }
    std::string Picture(const std::string& name, int w, int h) {
        const fs::path file = data() / "Pictures" / name;
        WritePng(file, w, h, kGreen);
        return file.string();
    }
    void Pick(RuntimeMaterialTexturePicker* p, const std::string& path) {
        gallery.QueuePath(path);
        p->PickTextureFromGallery();
        Step(2);
        FinishPick();
    }
    fs::path Stored() const { return data() / "user_textures" / "user_texture.png"; }

    engine::ScriptedGalleryPicker& gallery;
    Texture2D* own;
    Material* wall;
    MeshRenderer* renderer;
};

TEST_F(MaterialPickerTest, APickIsAppliedStoredAndRestoredAtTheNextStart) {
    RuntimeMaterialTexturePicker* p = Make();
    Start(p);
    EXPECT_EQ(p->previewRawImage->texture.get(), own);  // the slot's own texture at set-up
    Pick(p, Picture("a.png", 400, 300));
    ASSERT_NE(p->currentTexture(), nullptr);
    EXPECT_EQ(Shown(renderer, 0), p->currentTexture());
    EXPECT_EQ(wall->GetTexture("_BaseMap").get(), own);
    EXPECT_EQ(prefs().GetString("UserChosenTexturePath"), Stored().string());
    EXPECT_EQ(ReadPicture(Stored()).width, 400);
    EXPECT_EQ(p->previewRawImage->texture.get(), p->currentTexture());
    ASSERT_NE(p->previewSprite(), nullptr);

    engine::Destroy(p->gameObject());
    renderer->ClearPropertyBlocks();
    RuntimeMaterialTexturePicker* next = Make();
    Start(next);
    EXPECT_EQ(next->currentTexture(), nullptr);  // a frame after the file was read
    Step();
    ASSERT_NE(next->currentTexture(), nullptr);
    EXPECT_FALSE(next->currentTexture()->IsReadable());
    EXPECT_EQ(Shown(renderer, 0), next->currentTexture());
}

TEST_F(MaterialPickerTest, TwoInstancesShareTheOneFile) {
    RuntimeMaterialTexturePicker* a = Make("KeyA");
    RuntimeMaterialTexturePicker* b = Make("KeyB");
    Start(a);
    Start(b);
    Pick(a, Picture("a.png", 10, 10));
    Pick(b, Picture("b.png", 20, 20));
    EXPECT_EQ(prefs().GetString("KeyA"), prefs().GetString("KeyB"));
    // The second pick, 20 wide, has replaced the first, 10 wide, although the keys differ.
    EXPECT_EQ(ReadPicture(Stored()).width, 20);
}

TEST_F(MaterialPickerTest, ResetGivesTheSlotItsOwnTextureAndForgetsThePath) {
    RuntimeMaterialTexturePicker* p = Make();
    Start(p);
    Pick(p, Picture("a.png", 10, 10));
    // A ref used as a witness: it turns false once the texture it points to is destroyed.
    Ref<Texture2D> picked(p->currentTexture());
    p->ResetToDefault();
    EXPECT_FALSE(picked);
    EXPECT_FALSE(renderer->HasPropertyBlock(0));
    EXPECT_EQ(Shown(renderer, 0), own);
    EXPECT_EQ(p->previewRawImage->texture.get(), own);
    EXPECT_FALSE(prefs().HasKey("UserChosenTexturePath"));
    // A reset removes the key but not the file, so the restart below proves that the key alone
    // decides whether a picture is restored.
    EXPECT_TRUE(fs::exists(Stored()));
    engine::Destroy(p->gameObject());
    RuntimeMaterialTexturePicker* next = Make();
    Start(next);
    Step(2);
    EXPECT_EQ(next->currentTexture(), nullptr);
}

// The copy is written but its path can't be stored: the persist warning, the picture stays
// applied and the key keeps its earlier value.
TEST_F(MaterialPickerTest, APreferenceStoreThatCannotBeSavedIsAPersistWarning) {
    RuntimeMaterialTexturePicker* p = Make();
    Start(p);
    prefs().SetString("UserChosenTexturePath", "/earlier.png");
    FailingPrefs failing(data());
    LogCapture log;
    Pick(p, Picture("a.png", 10, 10));
    EXPECT_TRUE(
        log.HasContaining(LogLevel::Warning, "[TexturePicker] Gagal menyimpan salinan persist: "));
    EXPECT_EQ(failing.store().GetString("UserChosenTexturePath"), "/earlier.png");
    ASSERT_NE(p->currentTexture(), nullptr);
    EXPECT_EQ(Shown(renderer, 0), p->currentTexture());
}

TEST_F(MaterialPickerTest, ADirectMaterialWithoutARendererIsWrittenAndGetsItsTextureBack) {
    RuntimeMaterialTexturePicker* p = Make();
    // Make sets a renderer; it is removed to leave the direct material as the only target.
    p->targetRenderer = Ref<engine::Renderer>();
    Material* poster = NewMaterial("Poster");
    poster->SetTexture("_BaseMap", own);
    p->directMaterial = Ref<Material>(poster);
    Start(p);
    EXPECT_FALSE(p->usePropertyBlock);
    Pick(p, Picture("a.png", 10, 10));
    EXPECT_EQ(poster->GetTexture("_BaseMap").get(), p->currentTexture());
    Ref<Texture2D> picked(p->currentTexture());
    engine::Destroy(p->gameObject());
    EXPECT_FALSE(picked);
    EXPECT_EQ(poster->GetTexture("_BaseMap").get(), own);
}

TEST_F(MaterialPickerTest, ALargePickIsAppliedAtTheLimit) {
    RuntimeMaterialTexturePicker* p = Make();
    p->maxSize = 100;
    p->usePropertyBlock = false;
    Start(p);
    Pick(p, Picture("big.png", 400, 300));
    ASSERT_NE(p->currentTexture(), nullptr);
    EXPECT_EQ(p->currentTexture()->width(), 100);
    EXPECT_EQ(p->currentTexture()->height(), 75);
    EXPECT_EQ(renderer->DrawMaterial(0)->MainTexture().get(), p->currentTexture());
    EXPECT_EQ(ReadPicture(Stored()).width, 100);
}

TEST_F(MaterialPickerTest, AStoreThatFailsKeepsThePictureAndTheEarlierPath) {
    RuntimeMaterialTexturePicker* p = Make();
    Start(p);
    prefs().SetString("UserChosenTexturePath", "/earlier.png");
    const std::string picture = Picture("a.png", 64, 64);
    LogCapture log;
    {
        engine::testing::FileSizeLimit disk_full(16);
        Pick(p, picture);
    }
    EXPECT_TRUE(
        log.HasContaining(LogLevel::Warning, "[TexturePicker] Gagal menyimpan salinan persist: "));
    EXPECT_NE(p->currentTexture(), nullptr);
    EXPECT_EQ(Shown(renderer, 0), p->currentTexture());
    EXPECT_EQ(prefs().GetString("UserChosenTexturePath"), "/earlier.png");
    EXPECT_EQ(render().TemporariesInUse(), 0u);
}

TEST_F(MaterialPickerTest, ASlotWhoseTextureIsNotA2DTextureHasNoSprite) {
    // Replaced before the component starts, since Awake takes the slot's texture at that moment.
    wall->SetTexture("_BaseMap", engine::NewAsset<engine::RenderTexture>(8, 8, 0));
    RuntimeMaterialTexturePicker* p = Make();
    Start(p);
    EXPECT_NE(p->previewRawImage->texture.get(), nullptr);
    EXPECT_EQ(p->previewImage->sprite.get(), nullptr);
}

TEST_F(MaterialPickerTest, SetUpErrorsLeaveItInert) {
    RuntimeMaterialTexturePicker* p = Make();
    p->targetRenderer = Ref<engine::Renderer>();
    // Capture begins before Start because the error is logged during Awake.
    LogCapture log;
    Start(p);
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "[TexturePicker] Assign salah satu: targetRenderer ATAU directMaterial."));
    p->PickTextureFromGallery();
    // An empty request list shows that the pick returned before it reached the gallery.
    EXPECT_TRUE(gallery.requests().empty());
}

}  // namespace
}  // namespace game
