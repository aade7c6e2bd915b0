/*
 * Turns vertices and triangle indices into a Bullet triangle-mesh shape. Key sums up the content
 * as two sizes, a revision and the trigger flag, and the physics world compares it with the key of
 * the last build to see when a new shape is needed. MakeShape hands the shape to its caller but
 * keeps the triangle data here.
 */
#include "platform/physics/mesh_collider.h"

#include <string>

#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/bullet_convert.h"

namespace engine {

// Defined here, where Bullet's headers make btTriangleMesh complete; the header only declares it,
// and mesh_ needs the full type to be deleted.
MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetTriangles(std::vector<Vector3> new_vertices, std::vector<int> new_triangles) {
    vertices = std::move(new_vertices);
    triangles = std::move(new_triangles);
    // Key holds only the sizes, so swapping 4 vertices for 4 others shows up through this counter
    // alone.
    ++revision_;
}

Collider::ShapeKey MeshCollider::Key() const {
    return {
        4,
        {static_cast<float>(vertices.size()), static_cast<float>(triangles.size()), 0, 0, 0, 0, 0},
        revision_,
        isTrigger};
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(Vector3 scale, Vector3& offset) const {
    offset = Vector3(0);
    // A shape built earlier points into this data and must no longer be in use.
    mesh_.reset();
    if (triangles.size() % 3 != 0)
        Log::Warning("Physics: " + Label() + " has " + std::to_string(triangles.size()) +
                     " triangle indices, not a multiple of 3; the rest is ignored");
    auto mesh = std::make_unique<btTriangleMesh>();
    const size_t n = vertices.size();
    // An incomplete last triple is left out: with 7 indices, i takes 0 and 3.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = triangles[i];
        const int b = triangles[i + 1];
        const int c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n ||
            static_cast<size_t>(c) >= n) {
            Log::Error("Physics: " + Label() + " has a triangle index out of range (" +
                       std::to_string(n) + " vertices); left out");
            return nullptr;
        }
        const Vector3 va = vertices[static_cast<size_t>(a)] * scale;
        const Vector3 vb = vertices[static_cast<size_t>(b)] * scale;
        const Vector3 vc = vertices[static_cast<size_t>(c)] * scale;
        if (!physics_detail::IsFinite(va) || !physics_detail::IsFinite(vb) ||
            !physics_detail::IsFinite(vc)) {
            Log::Error("Physics: " + Label() + " has a non-finite vertex; left out");
            return nullptr;
        }
        mesh->addTriangle(physics_detail::ToBt(va), physics_detail::ToBt(vb),
                          physics_detail::ToBt(vc), true);
    }
    if (mesh->getNumTriangles() == 0)
        return nullptr;
    auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    // The shape keeps a plain pointer to the mesh; moving the unique_ptr leaves that address
    // valid.
    mesh_ = std::move(mesh);
    return shape;
}

void MeshCollider::Fields(TypeBuilder<MeshCollider>& t) {
    t.Inherit<Collider>();
    t.Field("vertices", &MeshCollider::vertices);
    t.Field("triangles", &MeshCollider::triangles);
}

ENGINE_REGISTER_COMPONENT(MeshCollider);

}  // namespace engine
