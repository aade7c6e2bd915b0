#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/bounding_box.h"
#include "platform/render/color.h"
#include "platform/render/render_asset.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

template <>
struct EnumNames<PrimitiveType> {
    static constexpr std::array names = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
};

// Triangles over shared vertex arrays, in sub-meshes (one per material slot). Front faces wind
// clockwise seen from the front. A mesh asset in scene data:
//   {"type": "Mesh", "fields": {"vertices": [[0,0,0], ..], "triangles": [0, 1, 2, ..],
//    "uv": [[0,0], ..], "submeshes": [[..], [..]]}}
class Mesh : public RenderAsset {
  public:
    Mesh();

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<Color32>& colors32() const { return colors_; }
    size_t VertexCount() const { return vertices_.size(); }

    void SetVertices(std::vector<Vector3> vertices);
    // Per-vertex arrays of another length than the vertices are ignored while drawing.
    void SetNormals(std::vector<Vector3> normals);
    void SetUVs(std::vector<Vector2> uv);
    void SetColors(std::vector<Color32> colors);

    int SubMeshCount() const { return static_cast<int>(submeshes_.size()); }
    // Adds empty sub-meshes or drops the last ones.
    void SetSubMeshCount(int count);
    // Indices in threes; refused (logged) when not a multiple of 3 or when one names no vertex.
    bool SetTriangles(std::vector<uint32_t> indices, int submesh = 0);
    const std::vector<uint32_t>& GetTriangles(int submesh = 0) const;
    // Every sub-mesh's indices, in order.
    std::vector<uint32_t> triangles() const;
    void Clear();

    // Area-weighted vertex normals from the triangles.
    void RecalculateNormals();
    void RecalculateBounds();
    const BoundingBox& bounds() const { return bounds_; }

    // Bumped on every change, so the device uploads again.
    uint64_t version() const { return version_; }
    // True when every index names a vertex (checked again after the vertices change).
    bool IsValid() const;

    // A new mesh of a primitive: a unit cube, a sphere of diameter 1, a cylinder and a capsule
    // 2 high and 1 across, a 10 x 10 plane facing up, a 1 x 1 quad facing -z.
    static std::unique_ptr<Mesh> MakePrimitive(PrimitiveType type);
    // The primitive mesh shared by every engine (built-in, never destroyed).
    static Mesh* Builtin(PrimitiveType type);

    static void Fields(TypeBuilder<Mesh>& t);
    void OnLoaded();

  private:
    void Changed() { ++version_; }

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color32> colors_;
    std::vector<std::vector<uint32_t>> submeshes_;
    BoundingBox bounds_;
    uint64_t version_ = 1;
    // Fields read from scene data, applied in OnLoaded.
    std::vector<uint32_t> data_triangles_;
    std::vector<std::vector<uint32_t>> data_submeshes_;
};

}  // namespace engine
