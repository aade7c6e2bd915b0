#pragma once

#include <vector>

#include "platform/physics/collider.h"

class btTriangleMesh;

namespace engine {

// A static triangle mesh (roads, terrain). It never moves with a dynamic body: under one it is
// left out of the world with a warning.
class MeshCollider : public Collider {
  public:
    MeshCollider();
    ~MeshCollider() override;

    // Local-space vertices and three indices per triangle.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    // Replaces the mesh; the world rebuilds the shape at its next update.
    void SetTriangles(std::vector<Vector3> new_vertices, std::vector<int> new_triangles);

    ShapeKey Key() const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale, Vector3& offset) const override;
    float Volume(Vector3) const override { return 0; }
    bool CanMove() const override { return false; }
    static void Fields(TypeBuilder<MeshCollider>& t);

  private:
    uint64_t revision_ = 0;
    // The triangle data a built shape points into.
    mutable std::unique_ptr<btTriangleMesh> mesh_;
};

}  // namespace engine
