#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace engine {
namespace {

TEST(MeshTest, PrimitivesFaceOutwardWithClockwiseFronts) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},    {PrimitiveType::Sphere, {1, 1, 1}},
                          {PrimitiveType::Capsule, {1, 2, 1}}, {PrimitiveType::Cylinder, {1, 2, 1}},
                          {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const Mesh* m = Mesh::Builtin(c.type);
        ASSERT_TRUE(m->IsValid());
        ASSERT_FALSE(m->GetTriangles(0).empty());
        EXPECT_NEAR(m->bounds().size().x, c.size.x, 1e-4f);
        EXPECT_NEAR(m->bounds().size().y, c.size.y, 1e-4f);
        EXPECT_NEAR(m->bounds().size().z, c.size.z, 1e-4f);
        EXPECT_EQ(m->normals().size(), m->VertexCount());
        EXPECT_EQ(m->uv().size(), m->VertexCount());
        const auto& tri = m->GetTriangles(0);
        for (size_t i = 0; i < tri.size(); i += 3) {
            const Vector3 a = m->vertices()[tri[i]], b = m->vertices()[tri[i + 1]],
                          cc = m->vertices()[tri[i + 2]];
            const Vector3 face = glm::cross(b - a, cc - a);
            const Vector3 n = m->normals()[tri[i]];
            ASSERT_GT(glm::dot(face, n), 0) << "triangle " << i / 3;
        }
    }
    EXPECT_EQ(Mesh::Builtin(PrimitiveType::Quad)->normals()[0], Vector3(0, 0, -1));
    EXPECT_EQ(Mesh::Builtin(PrimitiveType::Plane)->normals()[0], Vector3(0, 1, 0));
}

TEST(MeshTest, TrianglesNamingMissingVerticesAreRefused) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Log::SetTerminalOutput(false);
    LogCapture log;
    EXPECT_FALSE(m.SetTriangles({0, 1, 3}));
    EXPECT_FALSE(m.SetTriangles({0, 1}));
    EXPECT_FALSE(m.SetTriangles({0, 1, 2}, -1));
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(m.SetTriangles({0, 2, 1}, 1));
    EXPECT_EQ(m.SubMeshCount(), 2);
    EXPECT_TRUE(m.IsValid());
    // Dropping vertices makes the mesh invalid until its triangles change again.
    m.SetVertices({{0, 0, 0}});
    EXPECT_FALSE(m.IsValid());
}

TEST(MeshTest, BuiltInMeshesRefuseDestruction) {
    Log::SetTerminalOutput(false);
    Destroy(Mesh::Builtin(PrimitiveType::Cube));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(Mesh::Builtin(PrimitiveType::Cube)->alive());
}

TEST(MeshTest, NormalsComeFromTheWinding) {
    Mesh m;
    // Edges (0, 0, 1) and (1, 0, 0) have the cross product (0, 1, 0), so the normal points up.
    m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    m.SetTriangles({0, 1, 2});
    m.RecalculateNormals();
    EXPECT_EQ(m.normals()[0], Vector3(0, 1, 0));
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds().max(), Vector3(1, 0, 1));
}

}  // namespace
}  // namespace engine
