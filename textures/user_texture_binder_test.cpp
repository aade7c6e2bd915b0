#include "textures/user_texture_binder.h"

#include "platform/core/log.h"
#include "platform/render/image_test_support.h"
#include "textures/textures_test_support.h"

namespace game {
namespace {

using namespace textures_test;
using engine::LogCapture;
using engine::LogLevel;

constexpr Color32 kUser{10, 200, 10, 255};

class BinderTest : public TexturesTest {
  protected:
    // The target sits in slot 1 while targetMaterialIndex stays 0, so a resolved index of 1 proves
    // that the name decided. The lower-case "banner" also has to match "Banner_Mat" regardless of
    // case.
    BinderTest() {
        own = SolidTexture(4, 4, {1, 2, 3, 255});
        wall = NewMaterial("Wall");
        banner = NewMaterial("Banner_Mat");
        banner->SetTexture("_BaseMap", own);
        renderer = RendererOn(nullptr, "Banner", {wall, banner});
        holder = world().CreateObject("Binder");
        // Inactive until Start, which keeps Awake from resolving the slot before a test has set
        // its fields.
        holder->SetActive(false);
        binder = holder->AddComponent<UserTextureBinder>();
        binder->targetRenderer = Ref<engine::Renderer>(renderer);
        binder->targetMaterialNameContains = "banner";
    }
    fs::path StandardFile() const { return data() / "UserTextures" / "BannerMarkas.png"; }
    void Start() {
        holder->SetActive(true);
        Step();
    }
    // In material mode this is the renderer's own instance, not the banner asset.
    engine::Material* Slot() const { return renderer->DrawMaterial(1); }
    engine::Texture* ShownInSlot() const { return Shown(renderer, 1); }

    Texture2D* own;
    Material* wall;
    Material* banner;
    MeshRenderer* renderer;
    GameObject* holder;
    UserTextureBinder* binder;
};

TEST_F(BinderTest, TheStandardFileIsShownWhenThePreferenceIsGoneOrStale) {
    WritePng(StandardFile(), 6, 3, kUser);
    // The first round stores no preference at all, the second one a path that does not exist; both
    // must end at the standard file.
    for (const char* stored : {"", "/nowhere/BannerMarkas.png"}) {
        if (*stored)
            prefs().SetString("UTXP_BannerMarkas", stored);
        // Deactivating makes the second round enable the binder again, which triggers a new
        // refresh; Awake does not run twice.
        binder->gameObject()->SetActive(false);
        Start();
        ASSERT_NE(binder->currentTexture(), nullptr) << stored;
        EXPECT_EQ(binder->currentTexture()->width(), 6);
        EXPECT_EQ(ShownInSlot(), binder->currentTexture());
        EXPECT_EQ(binder->resolvedMaterialIndex(), 1);
    }
    // The renderer's own copy took the picture; the asset kept its texture.
    EXPECT_EQ(banner->GetTexture("_BaseMap").get(), own);
    EXPECT_EQ(Slot()->name(), "Banner_Mat (Instance)");
}

TEST_F(BinderTest, AReadableFallbackIsAppliedItselfAndNeverReleased) {
    Texture2D* fallback = SolidTexture(4, 4, {9, 9, 9, 255});
    fallback->SetFilterMode(engine::FilterMode::Point);
    binder->defaultTextureFallback = Ref<Texture2D>(fallback);
    binder->setWrapRepeat = false;
    Start();
    for (int i = 0; i < 3; ++i)
        binder->OnApplicationFocus(true);
    EXPECT_TRUE(fallback->alive());
    EXPECT_EQ(ShownInSlot(), fallback);
    EXPECT_EQ(fallback->filterMode(), engine::FilterMode::Bilinear);
    EXPECT_EQ(fallback->WrapMode(), engine::TextureWrapMode::Clamp);
}

TEST_F(BinderTest, ANonReadableFallbackIsCopiedAtMostMaxSizeAnewAtEachRefresh) {
    binder->defaultTextureFallback = Ref<Texture2D>(SolidTexture(64, 32, {9, 9, 9, 255}, false));
    binder->maxSize = 16;
    Start();
    Ref<Texture2D> first(binder->currentTexture());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 16);
    EXPECT_EQ(first->height(), 8);
    binder->OnApplicationFocus(true);
    EXPECT_FALSE(first);
    EXPECT_NE(binder->currentTexture(), nullptr);
    EXPECT_EQ(render().TemporariesInUse(), 0u);
}

// A fallback is assigned but switched off for the start. The own texture goes back into the slot
// without becoming the current one, hence the null.
TEST_F(BinderTest, WithoutAFallbackTheSlotGetsItsOwnTextureBack) {
    binder->applyFallbackOnStart = false;
    binder->defaultTextureFallback = Ref<Texture2D>(SolidTexture(4, 4, {9, 9, 9, 255}));
    Start();
    EXPECT_EQ(ShownInSlot(), own);
    EXPECT_EQ(binder->currentTexture(), nullptr);
}

// 400 x 300 is limited by its width, so both sides are divided by 4. With 0 the size check is
// skipped and the next refresh decodes the file at its full 400.
TEST_F(BinderTest, APictureLargerThanMaxSizeIsReducedAndZeroMeansItsOwnSize) {
    WritePng(StandardFile(), 400, 300, kUser);
    binder->maxSize = 100;
    Start();
    ASSERT_NE(binder->currentTexture(), nullptr);
    EXPECT_EQ(binder->currentTexture()->width(), 100);
    EXPECT_EQ(binder->currentTexture()->height(), 75);
    binder->maxSize = 0;
    binder->OnApplicationFocus(true);
    EXPECT_EQ(binder->currentTexture()->width(), 400);
}

// Alpha goes from 0.5 to 1 on the renderer's instance while red stays 0.3, and the shared asset
// keeps its 0.5.
TEST_F(BinderTest, AlphaIsFixedInMaterialModeOnlyWhenAsked) {
    WritePng(StandardFile(), 2, 2, kUser);
    banner->SetColor("_BaseColor", engine::Color(0.3f, 0.3f, 0.3f, 0.5f));
    Start();
    EXPECT_FLOAT_EQ(Slot()->GetColor("_BaseColor").a, 1.0f);
    EXPECT_FLOAT_EQ(Slot()->GetColor("_BaseColor").r, 0.3f);
    EXPECT_FLOAT_EQ(banner->GetColor("_BaseColor").a, 0.5f);
}

TEST_F(BinderTest, PropertyBlockModeLeavesTheMaterialsAlone) {
    WritePng(StandardFile(), 2, 2, kUser);
    banner->SetColor("_BaseColor", engine::Color(0.3f, 0.3f, 0.3f, 0.5f));
    binder->usePropertyBlock = true;
    Start();
    EXPECT_FALSE(renderer->HasInstancedMaterials());
    EXPECT_EQ(ShownInSlot(), binder->currentTexture());
    EXPECT_FLOAT_EQ(banner->GetColor("_BaseColor").a, 0.5f);
    binder->ResetToDefault();
    EXPECT_FALSE(renderer->HasPropertyBlock(1));
    EXPECT_EQ(ShownInSlot(), own);
}

TEST_F(BinderTest, ADirectMaterialWinsAndGetsItsOwnTextureBackWhenTheBinderGoes) {
    WritePng(StandardFile(), 2, 2, kUser);
    Material* asset = NewMaterial("Poster");
    Texture2D* poster = SolidTexture(2, 2, {7, 7, 7, 255});
    asset->SetTexture("_BaseMap", poster);
    binder->directMaterial = Ref<Material>(asset);
    Start();
    EXPECT_EQ(asset->GetTexture("_BaseMap").get(), binder->currentTexture());
    EXPECT_FALSE(renderer->HasInstancedMaterials());
    binder->ResetToDefault();
    EXPECT_EQ(asset->GetTexture("_BaseMap").get(), poster);
    EXPECT_FALSE(renderer->HasInstancedMaterials());
    binder->OnApplicationFocus(true);
    Ref<Texture2D> picture(binder->currentTexture());
    engine::Destroy(holder);
    EXPECT_FALSE(picture);
    EXPECT_EQ(asset->GetTexture("_BaseMap").get(), poster);
}

// The slot is empty before Awake, so the remembered texture is null. With the fallback switched
// off too, the reset has to write that null instead of leaving the picture.
TEST_F(BinderTest, ResetWithoutAnOwnTextureOrFallbackEmptiesTheSlot) {
    banner->SetTexture("_BaseMap", nullptr);
    WritePng(StandardFile(), 2, 2, kUser);
    binder->applyFallbackOnReset = false;
    Start();
    ASSERT_NE(ShownInSlot(), nullptr);
    binder->ResetToDefault();
    EXPECT_EQ(ShownInSlot(), nullptr);
}

TEST_F(BinderTest, ANewPictureIsShownWhenTheApplicationRegainsFocus) {
    WritePng(StandardFile(), 2, 2, kUser);
    Start();
    WritePng(StandardFile(), 3, 3, {1, 1, 250, 255});
    te_.engine().SetFocus(false);
    Step();
    // Losing the focus does not refresh, so the old 2-pixel picture is still current although the
    // file already holds the new one.
    EXPECT_EQ(binder->currentTexture()->width(), 2);
    te_.engine().SetFocus(true);
    Step();
    EXPECT_EQ(binder->currentTexture()->width(), 3);
}

TEST_F(BinderTest, SetUpErrorsLeaveTheBinderInert) {
    binder->targetRenderer = Ref<engine::Renderer>();
    {
        LogCapture log;
        Start();
        EXPECT_TRUE(log.Has(LogLevel::Error,
                            "[UserTextureBinder] Assign targetRenderer ATAU "
                            "directMaterial."));
        EXPECT_FALSE(binder->enabled());
    }
    GameObject* other = world().CreateObject("Other");
    other->SetActive(false);
    auto* b = other->AddComponent<UserTextureBinder>();
    b->targetRenderer = Ref<engine::Renderer>(RendererOn(nullptr, "Empty", {}));
    LogCapture log;
    other->SetActive(true);
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "[UserTextureBinder] targetMaterialIndex out of range. "
                        "Renderer punya 0 material."));
    b->SetEnabled(true);
    b->OnApplicationFocus(true);
    EXPECT_EQ(b->currentTexture(), nullptr);
}

// The picture is placed exactly where "UserTextures/../evil.png" would lead, so it would be shown
// if the key were accepted.
TEST_F(BinderTest, ASaveKeyThatWouldLeaveTheFolderIsRefusedWithAWarning) {
    WritePng(data() / "evil.png", 2, 2, kUser);
    binder->saveKey = "../evil";
    LogCapture log;
    Start();
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "[UserTextureBinder]"));
    EXPECT_EQ(binder->currentTexture(), nullptr);
    EXPECT_EQ(ShownInSlot(), own);
}

// An undecodable file makes the decoder return null instead of throwing, so the warning in the
// catch block is not reached. No fallback is set, which leaves the slot's own texture.
TEST_F(BinderTest, ABrokenFileFallsBackSilently) {
    fs::create_directories(StandardFile().parent_path());
    ASSERT_TRUE(engine::WriteFileAtomic(StandardFile(), "broken"));
    LogCapture log;
    Start();
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(ShownInSlot(), own);
}

TEST_F(BinderTest, APictureOverTheBudgetNamedInThePreferencesIsRefusedFromItsHeader) {
    const fs::path huge = data() / "Pictures" / "huge.png";
    fs::create_directories(huge.parent_path());
    const std::vector<uint8_t> header = engine::image_test::PngClaimingSize(8192, 8192);
    ASSERT_TRUE(engine::WriteFileAtomic(huge, std::string(header.begin(), header.end())));
    prefs().SetString("UTXP_BannerMarkas", huge.string());
    engine::ImageCodec::ResetStats();
    LogCapture log;
    Start();
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning,
                                  "[UserTextureBinder] Gagal load file user: " + huge.string()));
    // Said once, however often the file is asked for while it stays the same.
    binder->OnApplicationFocus(true);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 0);
    EXPECT_EQ(engine::ImageCodec::Stats().largest_buffer, 0);
    EXPECT_EQ(binder->currentTexture(), nullptr);
    EXPECT_EQ(ShownInSlot(), own);
}

TEST_F(BinderTest, ABigPictureIsDecodedOnceNearItsSizeForEveryBinderThatShowsIt) {
    WritePng(StandardFile(), 2000, 1500, kUser);
    std::vector<UserTextureBinder*> binders = {binder};
    std::vector<GameObject*> holders = {holder};
    for (const char* name : {"Billboard2", "Billboard3"}) {
        GameObject* other = world().CreateObject(name);
        other->SetActive(false);
        auto* b = other->AddComponent<UserTextureBinder>();
        b->targetRenderer = Ref<engine::Renderer>(RendererOn(nullptr, name, {NewMaterial("B")}));
        binders.push_back(b);
        holders.push_back(other);
    }
    for (UserTextureBinder* b : binders)
        b->maxSize = 256;
    engine::ImageCodec::ResetStats();
    for (GameObject* h : holders)
        h->SetActive(true);
    Step();
    for (UserTextureBinder* b : binders)
        b->OnApplicationFocus(true);
    // Squares of 7 pixels, never the picture whole.
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 1);
    EXPECT_LE(engine::ImageCodec::Stats().largest_buffer, 286 * 215);
    for (UserTextureBinder* b : binders) {
        ASSERT_NE(b->currentTexture(), nullptr);
        EXPECT_EQ(b->currentTexture()->width(), 256);
        EXPECT_EQ(b->currentTexture()->height(), 192);
        EXPECT_EQ(b->currentTexture()->GetPixels32()[3].g, kUser.g);
    }
    // A new picture in the file is read at the next refresh.
    WritePng(StandardFile(), 20, 10, {200, 0, 0, 255});
    for (UserTextureBinder* b : binders)
        b->OnApplicationFocus(true);
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 2);
    for (UserTextureBinder* b : binders)
        EXPECT_EQ(b->currentTexture()->width(), 20);
}

}  // namespace
}  // namespace game
