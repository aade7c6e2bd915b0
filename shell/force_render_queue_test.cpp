#include "shell/force_render_queue.h"

#include <gtest/gtest.h>

#include "platform/data/testing.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_asset.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Material;
using engine::MeshRenderer;
using engine::Ref;

class ForceRenderQueueTest : public ::testing::Test {
  protected:
    MeshRenderer* Renderer(const std::string& name, Material* material) {
        GameObject* go = GameObject::Create(name);
        auto* r = go->AddComponent<MeshRenderer>();
        if (material)
            r->SetSharedMaterials({Ref<Material>(material)});
        return r;
    }
    engine::TestEngine test;
    Material* shared = engine::NewAsset<Material>();
};

TEST_F(ForceRenderQueueTest, OnlyTheObjectsOwnCopyGetsTheQueue) {
    shared->SetName("Glow");
    const int before = shared->renderQueue();
    MeshRenderer* forced = Renderer("Forced", shared);
    MeshRenderer* other = Renderer("Other", shared);
    auto* force = forced->gameObject()->AddComponent<ForceRenderQueue>();
    force->renderQueue = 3100;
    test.Step();
    EXPECT_EQ(forced->DrawMaterial(0)->renderQueue(), 3100);
    EXPECT_EQ(forced->DrawMaterial(0)->name(), "Glow (Instance)");
    EXPECT_EQ(shared->renderQueue(), before);
    EXPECT_EQ(other->DrawMaterial(0), shared);
    force->renderQueue = 2500;
    test.Step();
    EXPECT_EQ(forced->DrawMaterial(0)->renderQueue(), 3100) << "set once, before the first frame";
}

TEST_F(ForceRenderQueueTest, TheDefaultComesRightAfterTheOpaqueQueue) {
    MeshRenderer* r = Renderer("Forced", shared);
    r->gameObject()->AddComponent<ForceRenderQueue>();
    test.Step();
    EXPECT_EQ(r->DrawMaterial(0)->renderQueue(), 2010);
}

TEST_F(ForceRenderQueueTest, WithoutARendererOrAMaterialNothingHappens) {
    GameObject::Create("Empty")->AddComponent<ForceRenderQueue>();
    MeshRenderer* bare = Renderer("Bare", nullptr);
    bare->gameObject()->AddComponent<ForceRenderQueue>();
    test.Step();
    EXPECT_FALSE(bare->HasInstancedMaterials());
}

}  // namespace
}  // namespace game
