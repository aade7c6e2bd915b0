#include "platform/render/render_system.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/debug_draw.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

class RenderSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetTerminalOutput(false); }
    void TearDown() override { Log::SetTerminalOutput(true); }
    RenderSystem& system() { return te_.engine().GetService<RenderSystem>(); }
    Camera* MakeCamera(const std::string& name) {
        return GameObject::Create(name)->AddComponent<Camera>();
    }
    // Each test gets a new fixture, so no pooled target, camera or debug line carries over.
    TestEngine te_;
};

TEST_F(RenderSystemTest, TemporariesAreReusedByDescription) {
    RenderTexture* a = RenderTexture::GetTemporary(64, 32);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->temporary());
    EXPECT_EQ(a->depth(), 0);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32), a);
    RenderTexture* other_size = RenderTexture::GetTemporary(64, 64);
    RenderTexture* with_depth = RenderTexture::GetTemporary(64, 32, 24);
    RenderTexture* second = RenderTexture::GetTemporary(64, 32);
    EXPECT_NE(other_size, a);
    EXPECT_NE(with_depth, a);
    EXPECT_NE(second, a);
    EXPECT_EQ(system().TemporaryCount(), 4u);
}

TEST_F(RenderSystemTest, TemporariesNotAskedForAgainAreDestroyed) {
    Ref<RenderTexture> t(RenderTexture::GetTemporary(16, 16));
    RenderTexture::ReleaseTemporary(t.get());
    te_.Step(30);
    EXPECT_FALSE(t);
    EXPECT_EQ(system().TemporaryCount(), 0u);
}

// The second release of t and the release of own warn; the null one is silent. own has the same
// size as t, so a matching description does not make a texture the pool's.
TEST_F(RenderSystemTest, ReleasingTwiceOrAStrangerWarns) {
    RenderTexture* t = RenderTexture::GetTemporary(8, 8);
    RenderTexture own(8, 8, 0);
    LogCapture log;
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(&own);
    RenderTexture::ReleaseTemporary(nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
}

TEST_F(RenderSystemTest, TheActiveTargetReadsAsScreenOnceDestroyed) {
    auto* rt = NewAsset<RenderTexture>(8, 8, 0);
    RenderTexture::SetActive(rt);
    EXPECT_EQ(RenderTexture::active(), rt);
    Destroy(rt);
    EXPECT_EQ(RenderTexture::active(), nullptr);
}

TEST_F(RenderSystemTest, WithoutADeviceACameraClearsItsTargetToItsBackground) {
    auto* rt = NewAsset<RenderTexture>(8, 4, 24);
    Camera* cam = MakeCamera("Minimap");
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 1, 0, 1);
    cam->targetTexture = Ref(rt);
    te_.Step();

    RenderTexture::SetActive(rt);
    Texture2D read(8, 4, TextureFormat::RGBA32, false);
    ASSERT_TRUE(read.ReadPixels({0, 0, 8, 4}, 0, 0));
    for (const Color32& c : read.GetPixels32())
        EXPECT_EQ(c, (Color32{0, 255, 0, 255}));

    // On demand, a disabled camera renders too; half its rectangle here.
    cam->SetEnabled(false);
    cam->backgroundColor = Color::red();
    cam->rect = Rect{0, 0, 0.5f, 1};
    cam->Render();
    ASSERT_TRUE(read.ReadPixels({0, 0, 8, 4}, 0, 0));
    EXPECT_EQ(read.GetPixels32()[0], (Color32{255, 0, 0, 255}));
    EXPECT_EQ(read.GetPixels32()[7], (Color32{0, 255, 0, 255}));
}

TEST_F(RenderSystemTest, ReadPixelsLeavesOutWhatLiesOutside) {
    auto* rt = NewAsset<RenderTexture>(4, 4, 0);
    Camera* cam = MakeCamera("Cam");
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::blue();
    cam->targetTexture = Ref(rt);
    cam->Render();
    RenderTexture::SetActive(rt);
    Texture2D read(4, 4, TextureFormat::RGBA32, false);
    LogCapture log;
    ASSERT_TRUE(read.ReadPixels({2, 2, 4, 4}, 1, 1));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    const std::vector<Color32> px = read.GetPixels32();
    EXPECT_EQ(px[0], (Color32{0, 0, 0, 0}));
    EXPECT_EQ(px[5], (Color32{0, 0, 255, 255}));
    EXPECT_EQ(px[6], (Color32{0, 0, 255, 255}));
    EXPECT_EQ(px[7], (Color32{0, 0, 0, 0}));
    EXPECT_FALSE(read.ReadPixels({10, 10, 2, 2}, 0, 0));
}

TEST_F(RenderSystemTest, BlitStretchesANonReadableTextureWithoutADevice) {
    Texture2D source(2, 1, TextureFormat::RGB24, false);
    source.SetPixels32({{0, 0, 0, 255}, {200, 100, 50, 255}});
    source.Apply(false, true);
    RenderTexture* rt = RenderTexture::GetTemporary(4, 2);
    RenderTexture* before = RenderTexture::active();
    Graphics::Blit(&source, rt);
    EXPECT_EQ(RenderTexture::active(), before);
    RenderTexture::SetActive(rt);
    Texture2D read(4, 2, TextureFormat::RGBA32, false);
    ASSERT_TRUE(read.ReadPixels({0, 0, 4, 2}, 0, 0));
    const std::vector<Color32> px = read.GetPixels32();
    EXPECT_EQ(px[0], (Color32{0, 0, 0, 255}));
    EXPECT_EQ(px[1], (Color32{50, 25, 13, 255}));
    EXPECT_EQ(px[3], (Color32{200, 100, 50, 255}));
    RenderTexture::SetActive(nullptr);
    RenderTexture::ReleaseTemporary(rt);
}

// Map has the largest depth but goes first because it has a target; depth then orders the two
// screen cameras, -1 before 5.
TEST_F(RenderSystemTest, CamerasDrawTargetsFirstThenByDepth) {
    Camera* late = MakeCamera("Late");
    late->depth = 5;
    Camera* early = MakeCamera("Early");
    early->depth = -1;
    Camera* map = MakeCamera("Map");
    map->depth = 10;
    map->targetTexture = Ref(NewAsset<RenderTexture>(8, 8, 0));
    const std::vector<Camera*> order = system().cameras();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], map);
    EXPECT_EQ(order[1], early);
    EXPECT_EQ(order[2], late);
}

// Cameras built in one walk over the renderers get the items, in the order, and the counts each
// gets built alone: a layer only one camera sees, a renderer outside one camera's view, items
// at the same distance in the order they were collected, queues in order, opaque items front to
// back and transparent ones back to front.
TEST_F(RenderSystemTest, CamerasBuiltTogetherGetWhatEachGetsBuiltAlone) {
    auto box = [](Vector3 at, int queue, int layer) {
        GameObject* go = GameObject::Create("Box");
        go->SetLayer(layer);
        go->transform()->SetPosition(at);
        go->AddComponent<MeshFilter>()->sharedMesh = Ref<Mesh>(Mesh::Builtin(PrimitiveType::Cube));
        auto* m = NewAsset<Material>(Shader::Find("Unlit"));
        m->SetRenderQueue(queue);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    };
    for (int i = 0; i < 3; ++i) {
        box({-2.0f + 2 * i, 0, 10}, 2000, 0);  // level with each other
        box({0, 0, 4.0f + 3 * i}, 2000, 0);
        box({1, 0, 6.0f + 2 * i}, 3000, 0);
        box({0, 1, 8.0f - i}, 2450, 5);
    }
    box({60, 0, 5}, 2000, 0);  // off to the side of the street camera
    Camera* street = MakeCamera("Street");
    street->cullingMask = ~(1 << 5);
    Camera* map = MakeCamera("Map");
    map->orthographic = true;
    map->orthographicSize = 40;
    map->transform()->SetPosition({0, 30, 5});
    map->transform()->SetEulerAngles({90, 0, 0});
    Camera* const both[] = {street, map};

    CameraFrame together[2];
    DrawCollector geometry[2];
    system().BuildCameraFrames(both, 2, together, geometry);
    const int visible = system().LastFrameStats().visible;
    const int culled = system().LastFrameStats().culled;
    EXPECT_GT(culled, 0);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(both[c]->gameObject()->name());
        CameraFrame alone;
        DrawCollector own;
        system().BuildCameraFrame(*both[c], &alone, &own);
        for (const auto& [got, want] : {std::pair{&together[c].opaque, &alone.opaque},
                                        std::pair{&together[c].transparent, &alone.transparent}}) {
            ASSERT_EQ(got->size(), want->size());
            for (size_t i = 0; i < got->size(); ++i) {
                EXPECT_EQ((*got)[i].material, (*want)[i].material) << "item " << i;
                EXPECT_EQ((*got)[i].distance, (*want)[i].distance) << "item " << i;
            }
        }
        EXPECT_EQ(together[c].geometry, &geometry[c]);
        EXPECT_EQ(together[c].transparent.size(), 3u);
        for (size_t i = 1; i < together[c].opaque.size(); ++i) {
            const DrawItem &a = together[c].opaque[i - 1], &b = together[c].opaque[i];
            EXPECT_TRUE(a.queue < b.queue || (a.queue == b.queue && a.distance <= b.distance));
        }
        for (size_t i = 1; i < together[c].transparent.size(); ++i)
            EXPECT_GE(together[c].transparent[i - 1].distance, together[c].transparent[i].distance);
    }
    // The street camera sees neither layer 5 nor the box off to the side; the map sees all.
    EXPECT_EQ(together[0].opaque.size(), 6u);
    EXPECT_EQ(together[1].opaque.size(), 10u);
    // The boxes either side of the street at the same distance keep the order they came in.
    const std::vector<DrawItem>& street_items = together[0].opaque;
    auto at_x = [&](float x) {
        for (size_t i = 0; i < street_items.size(); ++i)
            if (street_items[i].model[3].x == x && street_items[i].model[3].z == 10)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at_x(-2), 0);
    EXPECT_EQ(street_items[static_cast<size_t>(at_x(-2))].distance,
              street_items[static_cast<size_t>(at_x(2))].distance);
    EXPECT_EQ(at_x(2), at_x(-2) + 1);
    // Each camera alone counted the same renderers as both together.
    EXPECT_EQ(system().LastFrameStats().visible, 2 * visible);
    EXPECT_EQ(system().LastFrameStats().culled, 2 * culled);
}

TEST_F(RenderSystemTest, DebugLinesLastTheirFrameOrTheirDuration) {
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, Color::green());
    DebugDraw::Line({0, 0, 0}, {0, 1, 0}, Color::red(), 0.05f);
    DebugDraw::WireSphere({0, 0, 0}, 1, Color::green(), 1);
    EXPECT_EQ(system().DebugLines().size(), 2u + 72u);
    te_.Step(1, 0.02f);
    EXPECT_EQ(system().DebugLines().size(), 1u + 72u);
    te_.Step(3, 0.02f);
    EXPECT_EQ(system().DebugLines().size(), 72u);
}

TEST_F(RenderSystemTest, TheOverlayIsFilledEachFrame) {
    int calls = 0;
    system().overlay_phase.push_back([&](OverlayDrawList& list) {
        ++calls;
        list.AddRect({0, 0, 10, 10}, Color::white());
    });
    te_.Step(2);
    EXPECT_EQ(calls, 2);
    // One rectangle's 6 indices after two frames: the list starts empty each frame instead of
    // growing.
    EXPECT_EQ(system().overlay().commands().size(), 1u);
    EXPECT_EQ(system().overlay().indices().size(), 6u);
}

TEST(OverlayDrawListTest, MergesDrawsAndRefusesIndicesPastItsVertices) {
    OverlayDrawList list;
    Texture2D t(2, 2), other(2, 2);
    list.AddRect({0, 0, 1, 1}, Color::white());
    list.AddRect({1, 0, 1, 1}, Color::white(), &t);
    list.PushClip({0, 0, 5, 5});
    list.AddRect({2, 0, 1, 1}, Color::white(), &t);
    list.PopClip();
    list.AddRect({3, 0, 1, 1}, Color::white());
    list.AddRect({4, 0, 1, 1}, Color::white(), &other);
    // Untextured rectangles and a clip join the draw of the texture around them.
    ASSERT_EQ(list.commands().size(), 2u);
    EXPECT_EQ(list.commands()[0].texture.get(), &t);
    EXPECT_EQ(list.commands()[0].index_count, 24u);
    EXPECT_EQ(list.commands()[1].texture.get(), &other);
    EXPECT_EQ(list.vertices()[0].uv, Vector2(OverlayDrawList::kUntextured));
    EXPECT_EQ(list.vertices()[4].uv, Vector2(0, 0));

    const size_t indices = list.indices().size(), vertices = list.vertices().size();
    EXPECT_EQ(indices, 30u);
    const OverlayDrawList::Vertex v[3] = {};
    const uint32_t bad[3] = {0, 1, 3};
    list.AddTriangles(v, bad);
    EXPECT_EQ(list.indices().size(), indices);
    EXPECT_EQ(list.vertices().size(), vertices);
}

// The triangles inside a clip: cut to it, their texture coordinates and colours carried along.
TEST(OverlayDrawListTest, ClipsTrianglesToTheClipRectangle) {
    struct Case {
        const char* what;
        RectInt clip;
        Rect rect;
        size_t triangles;
        Vector2 low, high;  // the corners of what is left
    };
    const Case cases[] = {
        {"inside", {0, 0, 10, 10}, {2, 2, 4, 4}, 2, {2, 2}, {6, 6}},
        {"across the right edge", {0, 0, 10, 10}, {8, 2, 4, 4}, 2, {8, 2}, {10, 6}},
        {"over a corner", {0, 0, 10, 10}, {-2, -2, 4, 4}, 2, {0, 0}, {2, 2}},
        {"outside", {0, 0, 10, 10}, {12, 2, 4, 4}, 0, {}, {}},
        {"an empty clip", {0, 0, 0, 0}, {2, 2, 4, 4}, 0, {}, {}},
    };
    Texture2D t(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayDrawList list;
        list.PushClip(c.clip);
        list.AddRect(c.rect, Color::white(), &t);
        EXPECT_GE(list.indices().size() / 3, c.triangles);
        if (c.triangles == 0) {
            EXPECT_TRUE(list.indices().empty());
            EXPECT_TRUE(list.empty());
            continue;
        }
        Vector2 low(1e9f), high(-1e9f);
        for (uint32_t i : list.indices()) {
            const OverlayDrawList::Vertex& v = list.vertices()[i];
            low = glm::min(low, v.position);
            high = glm::max(high, v.position);
            // The texture stays where it was on the screen: uv follows position.
            const Vector2 uv =
                (v.position - Vector2(c.rect.x, c.rect.y)) / Vector2(c.rect.width, c.rect.height);
            EXPECT_NEAR(v.uv.x, uv.x, 1e-5f);
            EXPECT_NEAR(v.uv.y, uv.y, 1e-5f);
        }
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        ASSERT_EQ(list.commands().size(), 1u);
        EXPECT_EQ(list.commands()[0].index_count, list.indices().size());
    }
}

}  // namespace
}  // namespace engine
