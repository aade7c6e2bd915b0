#include "platform/nav/nav_mesh_baker.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/data/testing.h"
#include "platform/nav/nav_mesh_data.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

constexpr int kRoad = 9;

GameObject* Box(const std::string& name, Vector3 at, Vector3 size, int layer = kRoad) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

// The object is deactivated before the surface is added, yet the baker still reads its settings,
// as the tests pass the surface in directly. The volume spans -30 to 30 in x and z and -5 to 5 in
// y.
NavMeshSurface* Surface() {
    GameObject* go = GameObject::Create("Navigation");
    go->SetActive(false);
    NavMeshSurface* s = go->AddComponent<NavMeshSurface>();
    s->layerMask = 1 << kRoad;
    s->center = {0, 0, 0};
    s->size = {60, 10, 60};
    return s;
}

TEST(NavMeshBaker, TakesOnlyTheStaticSolidCollidersOnTheSurfacesLayers) {
    TestEngine test;
    NavMeshSurface* surface = Surface();
    Box("Road", {0, -0.5f, 0}, {20, 1, 20});
    Box("Other layer", {0, 5, 0}, {1, 1, 1}, 0);
    Box("Trigger", {0, 5, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->isTrigger = true;
    Box("Moving", {0, 5, 0}, {1, 1, 1})->AddComponent<Rigidbody>();
    Box("Hidden", {0, 5, 0}, {1, 1, 1})->SetActive(false);
    Box("Off", {0, 5, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->SetEnabled(false);
    GameObject* ramp = GameObject::Create("Ramp");
    ramp->SetLayer(kRoad);
    MeshCollider* mesh = ramp->AddComponent<MeshCollider>();
    mesh->SetTriangles({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {9, 9, 9}}, {0, 1, 2, 0, 1, 7});
    ramp->transform()->SetPosition({30, 0, 0});

    const NavMeshSource source = CollectNavMeshSource(test.world(), *surface);
    // The road box's twelve triangles, then the ramp's one good triangle, moved with its object.
    ASSERT_EQ(source.areas.size(), 13u);
    ASSERT_EQ(source.vertices.size(), 39u);
    EXPECT_EQ(source.vertices[36], Vector3(30, 0, 0));
    EXPECT_EQ(source.vertices[38], Vector3(31, 0, 1));
    // Every box face is wound outwards: the top faces up.
    int up = 0;
    for (size_t t = 0; t < 12; ++t) {
        const Vector3 a = source.vertices[3 * t], b = source.vertices[3 * t + 1],
                      c = source.vertices[3 * t + 2];
        const Vector3 n = glm::cross(b - a, c - a);
        const Vector3 outward = (a + b + c) / 3.0f - Vector3(0, -0.5f, 0);
        EXPECT_GT(glm::dot(n, outward), 0) << "triangle " << t;
        up += n.y > 0;
    }
    EXPECT_EQ(up, 2);

    std::string bytes, error;
    ASSERT_TRUE(BakeNavMesh(test.world(), *surface, &bytes, &error)) << error;
    EXPECT_NE(NavMeshData::FromFileBytes(bytes, &error), nullptr) << error;
}

TEST(NavMeshBaker, ReportsWhatItCantBake) {
    TestEngine test;
    NavMeshSurface* surface = Surface();
    std::string bytes, error;
    // The world has no colliders yet, so the settings pass and the bake fails only once no
    // polygons come out.
    EXPECT_FALSE(BakeNavMesh(test.world(), *surface, &bytes, &error));
    EXPECT_NE(error.find("nothing in the volume is walkable"), std::string::npos) << error;

    // Gives the volume a walkable floor, so that the failures below come from the damaged
    // settings.
    Box("Road", {0, -0.5f, 0}, {20, 1, 20});
    struct Case {
        const char* what;
        void (*damage)(NavMeshSurface&);
    };
    const Case cases[] = {
        {"no volume",
         [](NavMeshSurface& s) {
             s.size = {0, 10, 60};
         }},
        {"zero cells", [](NavMeshSurface& s) { s.cellSize = 0; }},
        {"negative radius", [](NavMeshSurface& s) { s.agentRadius = -1; }},
        {"a volume too large for one tile",
         [](NavMeshSurface& s) {
             // With at most 4096 cells a side, 5000 units would need cells of about 1.22 units or
             // more.
             s.size = {5000, 10, 60};
         }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh surface, so the damage of one doesn't carry over to the next.
        NavMeshSurface copy;
        copy.layerMask = surface->layerMask;
        copy.center = surface->center;
        copy.size = surface->size;
        c.damage(copy);
        // Without this, a message left by the case before would satisfy the check for a reason.
        error.clear();
        EXPECT_FALSE(BakeNavMesh(test.world(), copy, &bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
}  // namespace engine
