#include "platform/nav/nav_mesh_baker.h"

#include <array>

#include "platform/nav/nav_mesh_data.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

Vector3 Apply(const Matrix4& m, Vector3 p) {
    return Vector3(m * Vector4(p, 1.0f));
}

// Builds the corners in local space and fixes the winding after the transform, so a mirroring
// scale, which reverses the winding, still gives faces that point outwards.
void AddBox(const BoxCollider& box, const Matrix4& m, uint8_t area, NavMeshSource& out) {
    const Vector3 half = box.size * 0.5f;
    const Vector3 middle = Apply(m, box.center);
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            // The face's four corners in order around it, then wound to face outwards.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<Vector3, 4> c;
            // The signs run (-1,-1), (1,-1), (1,1), (-1,1) around the face, so c[0] and c[2] are
            // opposite corners and their midpoint is the face's centre.
            const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                Vector3 local = box.center;
                local[axis] += side * half[axis];
                local[u] += su[k] * half[u];
                local[v] += sv[k] * half[v];
                c[k] = Apply(m, local);
            }
            const Vector3 normal = glm::cross(c[1] - c[0], c[2] - c[0]);
            const Vector3 outward = (c[0] + c[2]) * 0.5f - middle;
            // Both triangles share the diagonal c[0] to c[2], so swapping the other two corners
            // reverses both at once.
            if (glm::dot(normal, outward) < 0)
                std::swap(c[1], c[3]);
            out.AddTriangle(c[0], c[1], c[2], area);
            out.AddTriangle(c[0], c[2], c[3], area);
        }
}

void AddMesh(const MeshCollider& mesh, const Matrix4& m, uint8_t area, NavMeshSource& out) {
    const int n = static_cast<int>(mesh.vertices.size());
    // Indices left over at the end are ignored: with seven, the loop takes two triangles and stops
    // at i = 6.
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const int a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            continue;
        out.AddTriangle(Apply(m, mesh.vertices[a]), Apply(m, mesh.vertices[b]),
                        Apply(m, mesh.vertices[c]), area);
    }
}

}  // namespace

NavMeshSource CollectNavMeshSource(const World& world, const NavMeshSurface& surface) {
    NavMeshSource out;
    const auto area = static_cast<uint8_t>(
        surface.defaultArea >= 0 && surface.defaultArea < kNavAreaCount ? surface.defaultArea : 0);
    for (Collider* collider : world.FindAll<Collider>(false)) {
        GameObject* go = collider->gameObject();
        if (!collider->enabled() || collider->isTrigger ||
            !(surface.layerMask & (1 << go->layer())) ||
            collider->GetComponentInParent<Rigidbody>(true))
            continue;
        const Matrix4 m = collider->transform()->LocalToWorldMatrix();
        if (const auto* box = dynamic_cast<const BoxCollider*>(collider))
            AddBox(*box, m, area, out);
        else if (const auto* mesh = dynamic_cast<const MeshCollider*>(collider))
            AddMesh(*mesh, m, area, out);
    }
    return out;
}

bool BakeNavMesh(const World& world, const NavMeshSurface& surface, std::string* file_bytes,
                 std::string* error) {
    std::string tile;
    if (!BuildNavMeshTile(CollectNavMeshSource(world, surface), surface.BuildSettings(), &tile,
                          error))
        return false;
    std::unique_ptr<NavMeshData> data = NavMeshData::FromTile(std::move(tile), error);
    if (!data)
        return false;
    *file_bytes = data->ToFileBytes();
    return true;
}

}  // namespace engine
