#include "textures/apply_truck_custom_texture_on_spawn.h"

#include "platform/core/log.h"
#include "platform/render/image_test_support.h"
#include "platform/render/shader.h"
#include "textures/textures_test_support.h"
#include "textures/truck_custom_texture_store.h"
#include "textures/truck_id_tag.h"

namespace game {
namespace {

using namespace textures_test;
using engine::LogCapture;
using engine::LogLevel;

// Copies of the component's two warnings: a change of wording there has to be made here too.
constexpr const char* kNoList =
    "[ApplyTruckCustomTextureOnSpawn] Tidak ada TruckTextureTargetsByMaterial di prefab gameplay "
    "ini. Lewati apply agar material lain tidak ikut terganti.";
constexpr const char* kNoProperty =
    "[ApplyTruckCustomTextureOnSpawn] Targets ada, tapi tidak ada property yang cocok di material "
    "(cek _BaseMap/_MainTex atau override).";

class SpawnLiveryTest : public TexturesTest {
  protected:
    SpawnLiveryTest() {
        truck = world().CreateObject("Truck");
        truck->SetActive(false);  // the component starts once the model is built
        truck->AddComponent<TruckIdTag>()->id = "rusa_bak";
        apply = truck->AddComponent<ApplyTruckCustomTextureOnSpawn>();
    }
    void SaveLivery(Color32 c = {200, 10, 10, 255}) {
        const std::string file = TruckCustomTextureStore::BuildFilePath("rusa_bak");
        WritePng(file, 8, 4, c);
        TruckCustomTextureStore::SavePath("rusa_bak", file);
    }
    TruckTextureTargetsByMaterial* Targets(std::vector<std::pair<Material*, std::string>> rows) {
        auto* list = truck->AddComponent<TruckTextureTargetsByMaterial>();
        for (auto& [m, property] : rows)
            list->targets.push_back(MaterialTarget{Ref<Material>(m), property});
        return list;
    }
    void Spawn() {
        truck->SetActive(true);
        Step();
        FinishDecodes();
    }
    static engine::Texture* Under(const engine::Renderer* r, int slot, const char* property) {
        const engine::MaterialPropertyBlock* b = r->PropertyBlock(slot);
        return b ? b->GetTexture(property).get() : nullptr;
    }

    GameObject* truck;
    ApplyTruckCustomTextureOnSpawn* apply;
};

TEST_F(SpawnLiveryTest, EveryRendererSlotWithAListedMaterialIsPaintedAndNoOther) {
    Material* box = NewMaterial("Box");
    Material* cab = NewMaterial("Cab");
    MeshRenderer* left = RendererOn(truck, "Left", {box});
    MeshRenderer* right = RendererOn(truck, "Right", {cab, box});
    MeshRenderer* doors = RendererOn(truck, "Doors", {box, box});
    MeshRenderer* body = RendererOn(truck, "Cab", {cab});
    doors->gameObject()->SetActive(false);
    Targets({{box, ""}});
    SaveLivery();
    Spawn();

    engine::Texture* livery = apply->applied();
    ASSERT_NE(livery, nullptr);
    EXPECT_FALSE(livery->IsReadable());
    EXPECT_EQ(livery->width(), 8);
    EXPECT_EQ(Shown(left, 0), livery);
    EXPECT_EQ(Shown(right, 1), livery);
    EXPECT_FALSE(right->HasPropertyBlock(0));
    EXPECT_EQ(Shown(doors, 0), livery);  // inactive at spawn, shows it once active
    EXPECT_EQ(Shown(doors, 1), livery);
    EXPECT_FALSE(body->HasPropertyBlock(0));
    // The shared asset is untouched.
    EXPECT_EQ(box->MainTexture().get(), nullptr);
}

TEST_F(SpawnLiveryTest, TheChosenPropertyAndTheTwoBaseNamesAreSet) {
    Material* both = NewMaterial("Both");
    Material* mainOnly = NewMaterial("MainOnly", ShaderWith({"_MainTex"}));
    MeshRenderer* a = RendererOn(truck, "A", {both});
    MeshRenderer* b = RendererOn(truck, "B", {mainOnly});
    // Both has the two base names and its row adds _Decal, so its slot gets three textures.
    // MainOnly has a single name and an empty row, so it gets one.
    Targets({{both, "_Decal"}, {mainOnly, ""}});
    SaveLivery();
    Spawn();
    engine::Texture* livery = apply->applied();
    ASSERT_NE(livery, nullptr);
    for (const char* p : {"_Decal", "_BaseMap", "_MainTex"})
        EXPECT_EQ(Under(a, 0, p), livery) << p;
    EXPECT_EQ(Under(b, 0, "_MainTex"), livery);
    EXPECT_EQ(Under(b, 0, "_BaseMap"), nullptr);
    // One entry means nothing was written for _BaseMap, which this shader lacks.
    EXPECT_EQ(b->PropertyBlock(0)->sheet().entries().size(), 1u);
}

TEST_F(SpawnLiveryTest, TheLaterRowForAMaterialWins) {
    Material* box = NewMaterial("Box");
    MeshRenderer* r = RendererOn(truck, "R", {box});
    // The map holds one property for each material, so the second row for Box replaces the first.
    Targets({{box, "_First"}, {box, "_Second"}});
    SaveLivery();
    Spawn();
    EXPECT_EQ(Under(r, 0, "_First"), nullptr);
    EXPECT_EQ(Under(r, 0, "_Second"), apply->applied());
}

TEST_F(SpawnLiveryTest, ALiveryWithoutATargetListWarnsAndPaintsNothing) {
    MeshRenderer* r = RendererOn(truck, "R", {NewMaterial("Box")});
    SaveLivery();
    // An equal count after the spawn shows that no texture was created and left behind.
    const size_t assets = engine::AssetStore::Current().size();
    LogCapture log;
    Spawn();
    EXPECT_TRUE(log.Has(LogLevel::Warning, kNoList));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_FALSE(r->HasPropertyBlock(0));
    EXPECT_EQ(apply->applied(), nullptr);
    EXPECT_EQ(engine::AssetStore::Current().size(), assets);
}

TEST_F(SpawnLiveryTest, RowsThatGiveNoPropertyWarnAndTheTextureGoes) {
    Material* bare = NewMaterial("Bare", ShaderWith({}));
    MeshRenderer* r = RendererOn(truck, "R", {bare});
    // The first row has no base name to fall back on and the second has no material, so neither
    // gives the map an entry.
    Targets({{bare, ""}, {nullptr, "_X"}});
    SaveLivery();
    LogCapture log;
    Spawn();
    EXPECT_TRUE(log.Has(LogLevel::Warning, kNoProperty));
    EXPECT_FALSE(r->HasPropertyBlock(0));
    EXPECT_EQ(apply->applied(), nullptr);
}

TEST_F(SpawnLiveryTest, NoIdNoKeyAGoneFileOrABrokenFileLeaveTheTruckSilently) {
    Material* box = NewMaterial("Box");
    MeshRenderer* r = RendererOn(truck, "R", {box});
    Targets({{box, ""}});
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"no key", [] {}},
        {"a gone file", [] { TruckCustomTextureStore::SavePath("rusa_bak", "/nowhere/x.png"); }},
        {"a broken file",
         [] {
             const std::string file = TruckCustomTextureStore::BuildFilePath("rusa_bak");
             ASSERT_TRUE(engine::WriteFileAtomic(file, "not a picture"));
             TruckCustomTextureStore::SavePath("rusa_bak", file);
         }},
        {"an empty id",
         [this] {
             SaveLivery();
             truck->GetComponent<TruckIdTag>()->id = "";
         }},
    };
    for (const Case& c : cases) {
        truck->SetActive(false);
        c.arrange();
        LogCapture log;
        Spawn();
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u) << c.what;
        EXPECT_FALSE(r->HasPropertyBlock(0)) << c.what;
        EXPECT_EQ(apply->applied(), nullptr) << c.what;
        // A fresh component for the next case: Start runs once.
        engine::Destroy(apply);
        apply = truck->AddComponent<ApplyTruckCustomTextureOnSpawn>();
    }
}

TEST_F(SpawnLiveryTest, ALiveryOverTheBudgetIsRefusedFromItsHeaderAndABigOneComesReduced) {
    Material* box = NewMaterial("Box");
    MeshRenderer* r = RendererOn(truck, "R", {box});
    Targets({{box, ""}});
    const std::string file = TruckCustomTextureStore::BuildFilePath("rusa_bak");
    const std::vector<uint8_t> header = engine::image_test::PngClaimingSize(16384, 16384);
    ASSERT_TRUE(engine::WriteFileAtomic(file, std::string(header.begin(), header.end())));
    TruckCustomTextureStore::SavePath("rusa_bak", file);
    engine::ImageCodec::ResetStats();
    {
        LogCapture log;
        Spawn();
        EXPECT_TRUE(log.HasContaining(
            LogLevel::Warning, "[ApplyTruckCustomTextureOnSpawn] Livery tidak dimuat: " + file));
    }
    EXPECT_EQ(engine::ImageCodec::Stats().decodes, 0);
    EXPECT_EQ(engine::ImageCodec::Stats().largest_buffer, 0);
    EXPECT_EQ(apply->applied(), nullptr);
    EXPECT_FALSE(r->HasPropertyBlock(0));

    // A picture bigger than any saved livery is held at most 4096 a side.
    engine::Destroy(apply);
    apply = truck->AddComponent<ApplyTruckCustomTextureOnSpawn>();
    truck->SetActive(false);
    WritePng(file, 8200, 100, {200, 10, 10, 255});
    engine::ImageCodec::ResetStats();
    Spawn();
    ASSERT_NE(apply->applied(), nullptr);
    EXPECT_EQ(apply->applied()->width(), 4096);
    EXPECT_FALSE(apply->applied()->IsReadable());
    EXPECT_LE(engine::ImageCodec::Stats().largest_buffer, 4100 * 50);
}

// The file decodes on a worker: the truck shows its livery a few frames after it appears, and a
// truck gone before the picture is in gets nothing painted and leaves no texture behind.
TEST_F(SpawnLiveryTest, TheLiveryComesOnceDecodedAndATruckGoneByThenGetsNone) {
    Material* box = NewMaterial("Box");
    MeshRenderer* r = RendererOn(truck, "R", {box});
    Targets({{box, ""}});
    SaveLivery();
    {
        BusyWorkers busy;
        truck->SetActive(true);
        Step(3);
        EXPECT_EQ(apply->applied(), nullptr);
        EXPECT_FALSE(r->HasPropertyBlock(0));
    }
    FinishDecodes();
    ASSERT_NE(apply->applied(), nullptr);
    EXPECT_EQ(Shown(r, 0), apply->applied());

    GameObject* second = world().CreateObject("Truck2");
    second->SetActive(false);
    second->AddComponent<TruckIdTag>()->id = "rusa_bak";
    second->AddComponent<TruckTextureTargetsByMaterial>()->targets.push_back(
        MaterialTarget{Ref<Material>(box), ""});
    RendererOn(second, "R", {box});
    second->AddComponent<ApplyTruckCustomTextureOnSpawn>();
    const size_t assets = engine::AssetStore::Current().size();
    {
        BusyWorkers busy;
        second->SetActive(true);
        Step();
        engine::Destroy(second);
        Step();
    }
    FinishDecodes();
    Step();
    EXPECT_EQ(engine::AssetStore::Current().size(), assets);
}

TEST_F(SpawnLiveryTest, DestroyingTheTruckDestroysTheLivery) {
    Material* box = NewMaterial("Box");
    RendererOn(truck, "R", {box});
    Targets({{box, ""}});
    SaveLivery();
    Spawn();
    // A Ref reads as empty once its object is destroyed, so it can still be asked about the livery
    // after the component is gone.
    Ref<engine::Texture2D> livery(apply->applied());
    ASSERT_TRUE(livery);
    engine::Destroy(truck);
    EXPECT_FALSE(livery);
}

}  // namespace
}  // namespace game
