#pragma once

#include <cstdint>
#include <vector>

#include "tools/town_builder/asset_json.h"
#include "tools/town_builder/scene_object.h"

namespace game {

// A Mesh data asset built from vertices with normals. Triangles are wound the way the engine's
// built-in primitives are: the face's cross product points along its vertices' normals.
class MeshAsset {
  public:
    uint32_t AddVertex(Vec3 position, Vec3 normal);
    // Turned round when it faces against its normals; a degenerate one is dropped.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Four corners in order round the face.
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // A flat rectangle facing up, x0 < x1 and z0 < z1.
    void AddFlatRect(double x0, double z0, double x1, double z1, double y);
    // Lighter stand-ins of the built-in primitives, of the same size: a sphere of diameter 1
    // (segments round, rings from pole to pole) and a cylinder 2 high and 1 across.
    void AddSphere(int segments, int rings);
    void AddCylinder(int segments);
    // A box of that size round a centre: the built-in cube's shape.
    void AddBox(Vec3 centre, Vec3 size);
    // Another mesh's triangles placed as a child object would be: scaled, turned by Euler
    // angles (z, then x, then y, degrees), then moved.
    void AddPlaced(const MeshAsset& part, Vec3 position, Vec3 scale, Vec3 euler = {});
    // Later triangles go into a new sub-mesh (the next material slot).
    void NextSubmesh();

    size_t vertex_count() const { return positions_.size(); }
    Json ToAsset() const;

  private:
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<uint32_t> indices_;  // of the current sub-mesh
    std::vector<std::vector<uint32_t>> earlier_submeshes_;
};

}  // namespace game
