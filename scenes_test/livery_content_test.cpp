// Liveries and user pictures in the game's own scenes: every truck model carries its id and the
// list of its livery surfaces; a picture picked and saved in the garage is on the truck the
// spawner puts in the town; the town's billboards show the banner picture; the garage's panels
// are wired to the editor and the pickers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/data/template.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/image_codec.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_encoder.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/rect_transform.h"
#include "progress/truck_database.h"
#include "scenes_test/screen_taps.h"
#include "textures/apply_truck_custom_texture_on_spawn.h"
#include "textures/garage_truck_texture_ui.h"
#include "textures/truck_id_tag.h"
#include "textures/truck_texture_targets_by_material.h"
#include "textures/user_texture_binder.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Builds a picture of one solid colour. The buffer starts at 255 throughout and the loop writes
// only the first three bytes of each pixel, so alpha stays fully opaque.
std::string Png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // The cast comes first so that the whole product is worked out in size_t: 640 by 320 gives
    // 819200 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b;
    std::string error;
    const auto png = engine::ImageCodec::EncodePng(w, h, 4, rgba.data(), &error);
    return std::string(png.begin(), png.end());
}

class LiveryContent : public ::testing::Test {
  protected:
    LiveryContent() : env({{"TRUCKGAME_DATA_DIR", data.path().string()}}) {
        test.emplace(engine::TestEngineOptions{.assets_root = {}, .project_file = "project.json"});
        input = &engine::ScriptedInputSource::Install(test->engine());
        input->SetScreen(1280, 720, 96);
        picker = &engine::ScriptedGalleryPicker::Install(test->engine());
    }
    void Tap(const char* name) {
        GameObject* go = test->world().FindByName(name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_TRUE(go->ActiveInHierarchy()) << name;
        const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
        const Vector2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        input->TouchDown(3, at);
        test->Step();
        input->TouchUp(3, at);
        test->Step();
    }
    void Settle() {
        engine::GalleryService::Current()->WaitForLoads();
        test->Step(3);
    }
    bool Reach(const std::string& scene) { return scene_test::ReachScene(*test, scene); }
    std::string Picture(const std::string& name, int w, int h) {
        const fs::path file = data.path() / "Pictures" / name;
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(engine::WriteFileAtomic(file, Png(w, h, 30, 90, 220)));
        return file.string();
    }
    // The livery surfaces of a model: the slots whose material its target list names.
    static std::vector<std::pair<engine::Renderer*, int>> Surfaces(GameObject* model) {
        std::vector<std::pair<engine::Renderer*, int>> out;
        auto* list = TruckTextureTargetsByMaterial::FirstOn(model);
        if (!list)
            return out;
        const auto map = TruckTextureTargetsByMaterial::BuildMaterialPropertyMap(list->targets);
        for (auto* r : model->GetComponentsInChildren<engine::Renderer>(true))
            for (size_t i = 0; i < r->SharedMaterials().size(); ++i)
                if (TruckTextureTargetsByMaterial::Find(map, r->SharedMaterials()[i].get()))
                    out.emplace_back(r, static_cast<int>(i));
        return out;
    }
    static engine::Texture* ShownIn(engine::Renderer* r, int slot) {
        const engine::Material* m = r->DrawMaterial(slot);
        return m ? m->ResolveTexture(r->PropertyBlock(slot)) : nullptr;
    }

    // The order of these three members matters. The folder must exist before the variable takes
    // its path, and on teardown the engine goes first, then the variable, then the folder.
    engine::testing::TempFolder data;
    engine::testing::ScopedEnv env;
    std::optional<engine::TestEngine> test;
    // Both pointers refer to objects installed in the engine, so they are of use only while `test`
    // holds one.
    engine::ScriptedInputSource* input = nullptr;
    engine::ScriptedGalleryPicker* picker = nullptr;
};

TEST_F(LiveryContent, EveryTruckModelCarriesItsIdAndItsLiverySurfaces) {
    TruckDatabase* db = test->assets().Load<TruckDatabase>("data/TruckDatabase.json").get();
    ASSERT_NE(db, nullptr);
    // A lower limit, so that an empty or cut-down database can't pass by giving the loop nothing
    // to check.
    ASSERT_GE(db->Count(), 5);
    for (int i = 0; i < db->Count(); ++i) {
        const TruckDatabase::Entry& row = *db->GetByIndex(i);
        // The garage and the driving model are separate templates, and each must carry the id and
        // the surfaces by itself.
        for (const auto& prefab : {row.garagePrefab, row.gameplayPrefab}) {
            ASSERT_TRUE(prefab) << row.id;
            GameObject* model = engine::InstantiateUnder(prefab, nullptr);
            ASSERT_NE(model, nullptr) << row.id;
            const TruckIdTag* tag = TruckIdTag::FirstOn(model);
            ASSERT_NE(tag, nullptr) << row.id;
            EXPECT_EQ(tag->id, row.id);
            EXPECT_GE(Surfaces(model).size(), 2u) << row.id;
            engine::Destroy(model);
        }
        // Only the driving model is asked for the component that puts the saved livery on.
        GameObject* driving = engine::InstantiateUnder(row.gameplayPrefab, nullptr);
        EXPECT_NE(driving->GetComponentInChildren<ApplyTruckCustomTextureOnSpawn>(true), nullptr)
            << row.id;
        engine::Destroy(driving);
    }
}

TEST_F(LiveryContent, ALiverySavedInTheGarageIsOnTheTruckInTheTown) {
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->StepSeconds(1);  // the editor's poll has found the truck the selector shows
    picker->QueuePath(Picture("livery.png", 640, 320));
    Tap("LiveryPick");
    Settle();
    auto* editor = engine::FindFirstObjectOfType<GarageTruckTextureUI>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasUnsavedPreview());
    ASSERT_NE(editor->currentTruck(), nullptr);
    for (auto [r, slot] : Surfaces(editor->currentTruck()))
        EXPECT_EQ(ShownIn(r, slot), editor->previewTexture())
            << r->gameObject()->name() << " " << slot << " shows "
            << (ShownIn(r, slot) ? ShownIn(r, slot)->name() : "none") << " "
            << (ShownIn(r, slot) ? ShownIn(r, slot)->width() : 0) << " preview "
            << editor->previewTexture()->name() << " " << r->HasPropertyBlock(slot);
    editor->showInterstitialOnSave = false;  // an advert would take the next taps
    Tap("LiverySave");
    // The PNG is encoded and written on a worker; the save ends at a later frame's start.
    engine::PngEncoder::Current()->WaitForEncodes();
    test->Step();
    EXPECT_FALSE(editor->hasUnsavedPreview());
    const std::string id = editor->currentTruckId();
    const fs::path file = data.path() / "CustomTruckTextures" / (id + ".png");
    EXPECT_TRUE(fs::exists(file));

    Tap("Drive");
    ASSERT_TRUE(Reach("Town"));
    GameObject* truck = engine::FindWithTag("Player");
    ASSERT_NE(truck, nullptr);
    auto* apply = truck->GetComponentInChildren<ApplyTruckCustomTextureOnSpawn>(true);
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(apply->applied(), nullptr);
    EXPECT_EQ(apply->applied()->width(), 640);
    const auto surfaces = Surfaces(truck);
    ASSERT_FALSE(surfaces.empty());
    for (auto [r, slot] : surfaces)
        EXPECT_EQ(ShownIn(r, slot), apply->applied())
            << r->gameObject()->name() << " " << slot << " block " << r->HasPropertyBlock(slot)
            << " shows " << (ShownIn(r, slot) ? ShownIn(r, slot)->name() : "none") << " draw "
            << r->DrawMaterial(slot)->name() << " apply on " << apply->gameObject()->name()
            << " truck " << truck->name();
}

TEST_F(LiveryContent, TheTownBillboardsShowTheBannerPicture) {
    const fs::path file = data.path() / "UserTextures" / "BannerMarkas.png";
    fs::create_directories(file.parent_path());
    // The banner is in place before the scene loads, so the binders can find it when they start.
    ASSERT_TRUE(engine::WriteFileAtomic(file, Png(300, 150, 200, 40, 40)));
    ASSERT_TRUE(test->LoadScene("Town"));
    test->Step(3);
    const auto binders = engine::FindObjectsOfType<UserTextureBinder>(true);
    // Inactive binders are included, and at least three must exist, so a town that lost its
    // billboards fails here.
    ASSERT_GE(binders.size(), 3u);
    for (UserTextureBinder* b : binders) {
        ASSERT_NE(b->currentTexture(), nullptr) << b->gameObject()->name();
        // The width of 300 is what marks the texture as the file written above.
        EXPECT_EQ(b->currentTexture()->width(), 300);
    }
}

// Seen from the road, each billboard shows its picture the right way round: the picture is on
// the side of its frame that faces the nearest road's centre line, that side's normal points
// at the road, and its texture runs left to right and bottom to top for a driver looking at it.
TEST_F(LiveryContent, TheTownBillboardsShowTheirPictureToTheRoad) {
    ASSERT_TRUE(test->LoadScene("Town"));
    test->Step();
    const auto binders = engine::FindObjectsOfType<UserTextureBinder>(true);
    ASSERT_GE(binders.size(), 3u);
    for (UserTextureBinder* b : binders) {
        GameObject* face = b->gameObject();
        SCOPED_TRACE(face->transform()->parent()->gameObject()->name());
        engine::Transform* frame = face->transform()->parent()->Find("Frame");
        ASSERT_NE(frame, nullptr);
        const Vector3 at = face->transform()->position();
        // The nearest centre line, north-south (x fixed) or east-west (z fixed).
        Vector3 road_point = at;
        float nearest = 1e9f;
        for (int i = 0; i <= TownGrid::kBlocks; ++i) {
            const float line = static_cast<float>(TownGrid::RoadLine(i));
            if (std::abs(at.x - line) < nearest)
                nearest = std::abs(at.x - line), road_point = {line, at.y, at.z};
            if (std::abs(at.z - line) < nearest)
                nearest = std::abs(at.z - line), road_point = {at.x, at.y, line};
        }
        const Vector3 to_road = engine::math::Normalize(road_point - at);
        // The frame stands behind the picture, as seen from the road.
        const Vector3 front = engine::math::Normalize(at - frame->position());
        EXPECT_GT(glm::dot(front, to_road), 0.98f) << "picture faces away from the road";

        // The mesh side facing the road, in world space.
        auto* filter = face->GetComponent<engine::MeshFilter>();
        ASSERT_TRUE(filter && filter->sharedMesh);
        const engine::Mesh& mesh = *filter->sharedMesh;
        const engine::Matrix4 m = face->transform()->LocalToWorldMatrix();
        const glm::mat3 normal_m = glm::transpose(glm::inverse(glm::mat3(m)));
        std::vector<std::pair<Vector3, Vector2>> side;  // world position, uv
        for (size_t i = 0; i < mesh.VertexCount(); ++i) {
            const Vector3 n = engine::math::Normalize(normal_m * mesh.normals()[i]);
            if (glm::dot(n, to_road) > std::cos(10 * engine::math::kDeg2Rad))
                side.emplace_back(Vector3(m * engine::Vector4(mesh.vertices()[i], 1)),
                                  mesh.uv()[i]);
        }
        ASSERT_EQ(side.size(), 4u) << "no single side of the picture faces the road";
        // A driver looking at it: forward from the road, up the world's up, right as the
        // camera's right in this engine's axes.
        const Vector3 up{0, 1, 0};
        const Vector3 right = glm::cross(up, -to_road);
        for (const auto& [p, uv] : side)
            for (const auto& [q, uv2] : side) {
                const Vector3 d = q - p;
                if (uv2.x > uv.x + 0.5f && std::abs(uv2.y - uv.y) < 0.01f) {
                    EXPECT_GT(glm::dot(d, right), 1.0f) << "mirrored";
                }
                if (uv2.y > uv.y + 0.5f && std::abs(uv2.x - uv.x) < 0.01f) {
                    EXPECT_GT(glm::dot(d, up), 1.0f) << "upside down";
                }
            }
    }
}

TEST_F(LiveryContent, TheGarageEditorFindsTheShownTruck) {
    ASSERT_TRUE(test->LoadScene("Garage"));
    test->StepSeconds(1);
    auto* editor = engine::FindFirstObjectOfType<GarageTruckTextureUI>();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->currentTruck(), nullptr);
    // The id is fixed here, so changing which truck the garage shows first means changing this
    // test too.
    EXPECT_EQ(editor->currentTruckId(), "rusa_bak");
}

}  // namespace
}  // namespace game
