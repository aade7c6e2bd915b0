#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_environment.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

class RendererTest : public ::testing::Test {
  protected:
    MeshRenderer* MakeRenderer(const std::string& name, std::vector<Ref<Material>> materials) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<MeshFilter>()->sharedMesh = Ref<Mesh>(Mesh::Builtin(PrimitiveType::Cube));
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterials(std::move(materials));
        return r;
    }
    Material* MakeMaterial(const std::string& name) {
        Material* m = NewAsset<Material>();
        m->SetName(name);
        return m;
    }
    TestEngine te_;
};

TEST_F(RendererTest, InstancedMaterialsCopyEverySlotOnceAndKeepTheSharedList) {
    Material* wall = MakeMaterial("Wall");
    Material* banner = MakeMaterial("Banner_Mat");
    MeshRenderer* r = MakeRenderer("Truck", {Ref(wall), {}, Ref(banner)});

    std::vector<Ref<Material>> first = r->materials();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->name(), "Wall (Instance)");
    EXPECT_FALSE(first[1]);
    EXPECT_EQ(first[2]->name(), "Banner_Mat (Instance)");
    EXPECT_NE(first[0].get(), wall);

    std::vector<Ref<Material>> second = r->materials();
    EXPECT_EQ(second[0].get(), first[0].get());
    EXPECT_EQ(second[2].get(), first[2].get());
    EXPECT_EQ(r->material().get(), first[0].get());

    // The shared list keeps naming the assets; drawing uses the copies.
    EXPECT_EQ(r->SharedMaterials()[0].get(), wall);
    EXPECT_EQ(r->DrawMaterial(0), first[0].get());

    r->DropInstancedMaterials();
    EXPECT_FALSE(first[0]);
    EXPECT_EQ(r->DrawMaterial(0), wall);
}

TEST_F(RendererTest, OwnCopyChangesLeaveOtherUsersAlone) {
    Material* shared = MakeMaterial("Glass");
    MeshRenderer* a = MakeRenderer("A", {Ref(shared)});
    MeshRenderer* b = MakeRenderer("B", {Ref(shared)});
    a->material()->SetRenderQueue(2010);
    EXPECT_EQ(a->DrawMaterial(0)->renderQueue(), 2010);
    EXPECT_EQ(b->DrawMaterial(0)->renderQueue(), 2000);
    EXPECT_EQ(shared->renderQueue(), 2000);
}

// The reference held here does not keep the copy alive: destroying the object destroys the
// renderer's copies with it.
TEST_F(RendererTest, InstancesDieWithTheirRenderer) {
    MeshRenderer* r = MakeRenderer("Gone", {Ref(MakeMaterial("M"))});
    Ref<Material> copy = r->material();
    ASSERT_TRUE(copy);
    Destroy(r->gameObject());
    EXPECT_FALSE(copy);
}

TEST_F(RendererTest, PropertyBlocksArePerSlotAndKeepOtherEntries) {
    Material* m = MakeMaterial("Body");
    MeshRenderer* r = MakeRenderer("Truck", {Ref(m), Ref(m)});
    Texture2D livery(2, 2), decal(2, 2);

    MaterialPropertyBlock block;
    r->GetPropertyBlock(block, 1);
    EXPECT_TRUE(block.IsEmpty());
    block.SetColor("_Color", Color::blue());
    r->SetPropertyBlock(block, 1);

    MaterialPropertyBlock again;
    again.SetFloat("_Stale", 3);
    r->GetPropertyBlock(again, 1);
    EXPECT_FALSE(again.HasProperty("_Stale"));
    again.SetTexture(Shader::PropertyToID("_BaseMap"), &livery);
    r->SetPropertyBlock(again, 1);

    ASSERT_TRUE(r->HasPropertyBlock(1));
    EXPECT_FALSE(r->HasPropertyBlock(0));
    EXPECT_EQ(r->PropertyBlock(1)->GetColor("_Color"), Color::blue());
    EXPECT_EQ(m->ResolveTexture(r->PropertyBlock(1)), &livery);
    EXPECT_EQ(m->ResolveTexture(r->PropertyBlock(0)), nullptr);

    r->ClearPropertyBlock(1);
    EXPECT_FALSE(r->HasPropertyBlock(1));
    (void)decal;
}

// Deactivating the object removes the renderer from the render system but leaves its blocks alone,
// so they apply again once it is active.
TEST_F(RendererTest, BlocksStayOnInactiveRenderersAndBadSlotsAreRefused) {
    MeshRenderer* r = MakeRenderer("Truck", {Ref(MakeMaterial("Body"))});
    MaterialPropertyBlock block;
    block.SetFloat("_X", 1);
    r->SetPropertyBlock(block, 0);
    r->gameObject()->SetActive(false);
    EXPECT_TRUE(r->HasPropertyBlock(0));
    r->gameObject()->SetActive(true);
    EXPECT_TRUE(r->HasPropertyBlock(0));

    // The error is expected, so it is kept off the terminal and only counted.
    Log::SetTerminalOutput(false);
    LogCapture log;
    r->SetPropertyBlock(block, -1);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Log::SetTerminalOutput(true);
    // Clearing a negative slot or one past the end must do nothing; the calls only have to return.
    r->ClearPropertyBlock(-1);
    r->ClearPropertyBlock(9);
}

// The block still has an entry for the texture after it is destroyed, and resolving that entry
// must give null instead of a dead pointer.
TEST_F(RendererTest, ADestroyedTextureInABlockShowsNothing) {
    Material* m = MakeMaterial("Body");
    MeshRenderer* r = MakeRenderer("Truck", {Ref(m)});
    auto* t = NewAsset<Texture2D>(2, 2);
    MaterialPropertyBlock block;
    block.SetTexture("_MainTex", t);
    r->SetPropertyBlock(block, 0);
    Destroy(t);
    EXPECT_EQ(m->ResolveTexture(r->PropertyBlock(0)), nullptr);
}

TEST_F(RendererTest, TheRegistryHoldsEnabledRenderersOnActiveObjects) {
    MeshRenderer* r = MakeRenderer("Box", {Ref(MakeMaterial("M"))});
    auto& system = te_.engine().GetService<RenderSystem>();
    auto listed = [&] {
        const auto& all = system.renderers();
        return std::find(all.begin(), all.end(), r) != all.end();
    };
    EXPECT_TRUE(listed());
    r->SetEnabled(false);
    EXPECT_FALSE(listed());
    r->SetEnabled(true);
    r->gameObject()->SetActive(false);
    EXPECT_FALSE(listed());
    r->gameObject()->SetActive(true);
    EXPECT_TRUE(listed());
    Destroy(r->gameObject());
    EXPECT_FALSE(listed());
}

TEST_F(RendererTest, WorldBoundsFollowTheTransform) {
    MeshRenderer* r = MakeRenderer("Box", {Ref(MakeMaterial("M"))});
    r->transform()->SetPosition({10, 0, 0});
    r->transform()->SetLocalScale({2, 4, 2});
    BoundingBox b = r->bounds();
    EXPECT_NEAR(b.center.x, 10, 1e-5f);
    EXPECT_NEAR(b.extents.y, 2, 1e-5f);
    r->transform()->SetEulerAngles({0, 0, 90});
    b = r->bounds();
    EXPECT_NEAR(b.extents.x, 2, 1e-4f);
    EXPECT_NEAR(b.extents.y, 1, 1e-4f);
}

TEST(RendererDataTest, SceneDataBuildsRenderersLightsAndEnvironment) {
    const auto root =
        std::filesystem::temp_directory_path() / ("render-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "materials");
    std::filesystem::create_directories(root / "textures");
    {
        Texture2D t(1, 1);
        std::vector<uint8_t> png = t.EncodeToPNG();
        std::ofstream(root / "textures/Brick.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    }
    std::ofstream(root / "project.json") << R"({"scenes": ["Town"]})";
    std::ofstream(root / "materials/Brick.json") << R"({"type": "Material", "fields": {
        "color": [0.8, 0.3, 0.2], "mainTexture": {"asset": "textures/Brick.png"}}})";
    std::ofstream(root / "scenes/Town.json") << R"({"objects": [
        {"name": "House", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Cube"}},
            {"type": "MeshRenderer", "fields": {"materials": [{"asset": "materials/Brick.json"}, null]}}]},
        {"name": "Route", "components": [{"type": "LineRenderer", "fields": {
            "positions": [[0, 0, 0], [5, 0, 0]], "width": 3, "numCapVertices": 4,
            "alignment": "View", "endColor": "#00FF00"}}]},
        {"name": "Sun", "rotation": [50, 0, 0], "components": [{"type": "Light", "fields": {
            "color": [1, 0.9, 0.8], "intensity": 1.2}}]},
        {"name": "Sky", "components": [{"type": "RenderEnvironment", "fields": {
            "fog": true, "fogColor": "#A0B0C0", "fogEndDistance": 250}}]},
        {"name": "Odd", "components": [{"type": "MeshFilter", "fields": {"mesh": "Teapot"}}]}]})";
    Log::SetTerminalOutput(false);
    LogCapture log;
    {
        TestEngine te(TestEngineOptions{root, "project.json"});
        ASSERT_TRUE(te.LoadScene("Town"));
        GameObject* house = te.world().FindByName("House");
        ASSERT_NE(house, nullptr);
        EXPECT_EQ(house->GetComponent<MeshFilter>()->sharedMesh.get(),
                  Mesh::Builtin(PrimitiveType::Cube));
        auto* r = house->GetComponent<MeshRenderer>();
        ASSERT_EQ(r->SharedMaterials().size(), 2u);
        ASSERT_TRUE(r->SharedMaterials()[0]);
        EXPECT_FALSE(r->SharedMaterials()[1]);
        EXPECT_EQ(r->SharedMaterials()[0]->name(), "Brick");
        EXPECT_TRUE(r->SharedMaterials()[0]->MainTexture());

        auto* line = te.world().FindByName("Route")->GetComponent<LineRenderer>();
        EXPECT_EQ(line->PositionCount(), 2);
        EXPECT_FLOAT_EQ(line->endWidth, 3);
        EXPECT_EQ(line->numCapVertices, 4);
        EXPECT_EQ(line->endColor, Color::green());

        auto& system = te.engine().GetService<RenderSystem>();
        ASSERT_NE(system.sun(), nullptr);
        EXPECT_FLOAT_EQ(system.sun()->intensity, 1.2f);
        EXPECT_TRUE(system.environment().fog);
        EXPECT_FLOAT_EQ(system.environment().fogEndDistance, 250);
        EXPECT_EQ(system.renderers().size(), 2u);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "Teapot"));
    Log::SetTerminalOutput(true);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace engine
