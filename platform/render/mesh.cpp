#include "platform/render/mesh.h"

#include <cmath>
#include <memory>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"

namespace engine {

namespace {

// GetTriangles returns a reference, so it needs an object that outlives the call when there is no
// such sub-mesh.
const std::vector<uint32_t> kNoTriangles;

// Builds primitives: each triangle is turned to face the way its vertex normals point.
struct MeshBuilder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;

    uint32_t Add(Vector3 p, Vector3 n, Vector2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        const Vector3 wanted = normals[a] + normals[b] + normals[c];
        if (glm::dot(face, face) <= 1e-20f)
            return;  // degenerate (a pole of the sphere)
        if (glm::dot(face, wanted) < 0)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // Four corners going round the face.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    std::unique_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_unique<Mesh>();
        mesh->SetName(name);
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(std::move(uvs));
        mesh->SetTriangles(std::move(indices), 0);
        mesh->RecalculateBounds();
        return mesh;
    }
};

constexpr float kPi = 3.14159265358979f;

// Both vectors must have unit length and be perpendicular for a 1 by 1 face. With n = (0, 0, -1)
// and up = (0, 1, 0), right is (1, 0, 0) and the top left corner lands at (-0.5, 0.5, -0.5).
void AddCubeFace(MeshBuilder& b, Vector3 n, Vector3 up) {
    const Vector3 right = glm::cross(n, up);
    const Vector3 c = n * 0.5f;
    const uint32_t tl = b.Add(c - right * 0.5f + up * 0.5f, n, {0, 1});
    const uint32_t tr = b.Add(c + right * 0.5f + up * 0.5f, n, {1, 1});
    const uint32_t br = b.Add(c + right * 0.5f - up * 0.5f, n, {1, 0});
    const uint32_t bl = b.Add(c - right * 0.5f - up * 0.5f, n, {0, 0});
    b.Quad(tl, tr, br, bl);
}

std::unique_ptr<Mesh> MakeCube() {
    MeshBuilder b;
    AddCubeFace(b, {0, 0, -1}, {0, 1, 0});
    AddCubeFace(b, {0, 0, 1}, {0, 1, 0});
    AddCubeFace(b, {1, 0, 0}, {0, 1, 0});
    AddCubeFace(b, {-1, 0, 0}, {0, 1, 0});
    // The top and bottom need another up vector: y would be parallel to their normals and make the
    // cross product zero.
    AddCubeFace(b, {0, 1, 0}, {0, 0, 1});
    AddCubeFace(b, {0, -1, 0}, {0, 0, -1});
    return b.Finish("Cube");
}

// A latitude-longitude sphere of radius 0.5; with `stretch` the halves part by that much
// (the capsule).
std::unique_ptr<Mesh> MakeRoundBody(const char* name, float stretch) {
    MeshBuilder b;
    const int segments = 24;
    const int rings = 16;  // even, so the equator is a ring
    std::vector<std::vector<uint32_t>> grid;
    for (int r = 0; r <= rings; ++r) {
        // Runs from -90 degrees at the bottom pole, through 0 at ring 8, to 90 degrees at the top.
        const float lat = -kPi / 2 + kPi * r / rings;
        // The capsule repeats the equator ring, once for each half.
        const int copies = (stretch > 0 && r == rings / 2) ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            std::vector<uint32_t> row;
            // With a stretch of 1 the lower half moves down by 0.5 and the upper half up by 0.5.
            // The two equator rows end up one unit apart, and the quads between them form the
            // straight side.
            const float shift =
                stretch > 0 ? (r < rings / 2 || (r == rings / 2 && copy == 0) ? -stretch * 0.5f
                                                                              : stretch * 0.5f)
                            : 0.0f;
            // The last column repeats the first one's position with u = 1; without it the closing
            // strip would run the texture backwards from 23/24 to 0.
            for (int s = 0; s <= segments; ++s) {
                const float lon = 2 * kPi * s / segments;
                const Vector3 n(std::cos(lat) * std::sin(lon), std::sin(lat),
                                std::cos(lat) * std::cos(lon));
                const Vector3 p = n * 0.5f + Vector3(0, shift, 0);
                // Height as a fraction of the whole body: a capsule goes from y = -1 to 1, so its
                // lower equator row at -0.5 gets v = 0.25.
                const float v = (p.y + 0.5f + stretch * 0.5f) / (1 + stretch);
                row.push_back(b.Add(p, n, {static_cast<float>(s) / segments, v}));
            }
            grid.push_back(std::move(row));
        }
    }
    for (size_t r = 0; r + 1 < grid.size(); ++r)
        for (int s = 0; s < segments; ++s)
            b.Quad(grid[r][s], grid[r][s + 1], grid[r + 1][s + 1], grid[r + 1][s]);
    return b.Finish(name);
}

std::unique_ptr<Mesh> MakeCylinder() {
    MeshBuilder b;
    const int segments = 24;
    for (int s = 0; s < segments; ++s) {
        // Neighbouring side quads have separate vertices but equal normals along their shared
        // edge, so the side still shades as a smooth curve.
        const float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
        const Vector3 n0(std::sin(a0), 0, std::cos(a0)), n1(std::sin(a1), 0, std::cos(a1));
        const float u0 = static_cast<float>(s) / segments,
                    u1 = static_cast<float>(s + 1) / segments;
        const uint32_t bottom0 = b.Add(n0 * 0.5f + Vector3(0, -1, 0), n0, {u0, 0});
        const uint32_t bottom1 = b.Add(n1 * 0.5f + Vector3(0, -1, 0), n1, {u1, 0});
        const uint32_t top1 = b.Add(n1 * 0.5f + Vector3(0, 1, 0), n1, {u1, 1});
        const uint32_t top0 = b.Add(n0 * 0.5f + Vector3(0, 1, 0), n0, {u0, 1});
        b.Quad(bottom0, bottom1, top1, top0);
    }
    // The caps add their own vertices because their normals point along y, unlike those of the
    // side at the same positions.
    for (float y : {1.0f, -1.0f}) {
        const Vector3 n(0, y, 0);
        const uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
        std::vector<uint32_t> ring;
        // One vertex more than there are segments, so that ring[s + 1] exists for the last
        // triangle.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * s / segments;
            ring.push_back(b.Add({std::sin(a) * 0.5f, y, std::cos(a) * 0.5f}, n,
                                 {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f}));
        }
        for (int s = 0; s < segments; ++s)
            b.Triangle(centre, ring[s], ring[s + 1]);
    }
    return b.Finish("Cylinder");
}

std::unique_ptr<Mesh> MakePlane() {
    MeshBuilder b;
    const int cells = 10;
    std::vector<std::vector<uint32_t>> grid(cells + 1);
    // Eleven points each way make ten one-unit cells, running from 5 down to -5. The texture
    // coordinates fall along with the positions, from 1 to 0.
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            grid[z].push_back(b.Add(
                {5.0f - x, 0, 5.0f - z}, {0, 1, 0},
                {1.0f - static_cast<float>(x) / cells, 1.0f - static_cast<float>(z) / cells}));
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            b.Quad(grid[z][x], grid[z][x + 1], grid[z + 1][x + 1], grid[z + 1][x]);
    return b.Finish("Plane");
}

std::unique_ptr<Mesh> MakeQuad() {
    MeshBuilder b;
    // The quad faces -z; Triangle picks the winding from this normal.
    const Vector3 n(0, 0, -1);
    const uint32_t bl = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
    const uint32_t br = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
    const uint32_t tr = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
    const uint32_t tl = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
    b.Quad(bl, br, tr, tl);
    return b.Finish("Quad");
}

}  // namespace

Mesh::Mesh() {
    submeshes_.resize(1);
    SetName("Mesh");
}

// Triangles already stored are not checked again, so a shorter array can leave indices past its
// end; IsValid tells whether they still fit.
void Mesh::SetVertices(std::vector<Vector3> vertices) {
    vertices_ = std::move(vertices);
    Changed();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    normals_ = std::move(normals);
    Changed();
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    Changed();
}

void Mesh::SetColors(std::vector<Color32> colors) {
    colors_ = std::move(colors);
    Changed();
}

void Mesh::SetSubMeshCount(int count) {
    submeshes_.resize(static_cast<size_t>(std::max(count, 0)));
    Changed();
}

// All checks come before the first change, so a rejected list leaves the mesh as it was. An empty
// list is accepted and empties the sub-mesh.
bool Mesh::SetTriangles(std::vector<uint32_t> indices, int submesh) {
    if (submesh < 0) {
        Log::Error("[Render] Mesh '" + name() + "': no sub-mesh " + std::to_string(submesh));
        return false;
    }
    if (indices.size() % 3 != 0) {
        Log::Error("[Render] Mesh '" + name() + "': " + std::to_string(indices.size()) +
                   " indices are not whole triangles");
        return false;
    }
    for (uint32_t i : indices) {
        if (i >= vertices_.size()) {
            Log::Error("[Render] Mesh '" + name() + "': index " + std::to_string(i) +
                       " is beyond its " + std::to_string(vertices_.size()) + " vertices");
            return false;
        }
    }
    // Writing sub-mesh 3 of a mesh that has one makes four, with 1 and 2 left empty.
    if (static_cast<size_t>(submesh) >= submeshes_.size())
        submeshes_.resize(static_cast<size_t>(submesh) + 1);
    submeshes_[static_cast<size_t>(submesh)] = std::move(indices);
    Changed();
    return true;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int submesh) const {
    if (submesh < 0 || static_cast<size_t>(submesh) >= submeshes_.size())
        return kNoTriangles;
    return submeshes_[static_cast<size_t>(submesh)];
}

// All sub-meshes index the same vertex array, so their lists can be joined without shifting any
// index.
std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> all;
    for (const auto& s : submeshes_)
        all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    submeshes_.assign(1, {});
    bounds_ = BoundingBox();
    Changed();
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> sum(vertices_.size(), Vector3(0));
    for (const auto& s : submeshes_) {
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            // Vertices may have been replaced since the triangles were set, so a triangle that no
            // longer fits is skipped.
            if (s[i] >= sum.size() || s[i + 1] >= sum.size() || s[i + 2] >= sum.size())
                continue;
            const Vector3 a = vertices_[s[i]], b = vertices_[s[i + 1]], c = vertices_[s[i + 2]];
            // The cross product is left at its own length, twice the triangle's area, so larger
            // triangles weigh more in the vertex's average.
            const Vector3 face = glm::cross(b - a, c - a);
            for (size_t k = 0; k < 3; ++k)
                sum[s[i + k]] += face;
        }
    }
    for (Vector3& n : sum) {
        n = math::Normalize(n);
        // A vertex that is left without a direction gets straight up.
        if (n == Vector3(0))
            n = Vector3(0, 1, 0);
    }
    normals_ = std::move(sum);
    Changed();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = BoundingBox();
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it. The empty case has to return earlier, as front() needs an element.
    Vector3 lo = vertices_.front(), hi = vertices_.front();
    for (const Vector3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

bool Mesh::IsValid() const {
    for (const auto& s : submeshes_)
        for (uint32_t i : s)
            if (i >= vertices_.size())
                return false;
    return true;
}

std::unique_ptr<Mesh> Mesh::MakePrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Cube:
            return MakeCube();
        case PrimitiveType::Sphere:
            return MakeRoundBody("Sphere", 0);
        case PrimitiveType::Capsule:
            // A stretch of 1 with the radius 0.5 makes the capsule 2 units high.
            return MakeRoundBody("Capsule", 1);
        case PrimitiveType::Cylinder:
            return MakeCylinder();
        case PrimitiveType::Plane:
            return MakePlane();
        case PrimitiveType::Quad:
            return MakeQuad();
    }
    return MakeCube();
}

Mesh* Mesh::Builtin(PrimitiveType type) {
    // Each mesh is made on first use and then owned by this array, so callers share the pointer
    // and must not delete it. The enum's values index the array; at() throws for one past its six
    // places.
    static std::array<std::unique_ptr<Mesh>, 6> meshes;
    std::unique_ptr<Mesh>& mesh = meshes.at(static_cast<size_t>(type));
    if (!mesh) {
        mesh = MakePrimitive(type);
        mesh->MarkBuiltin();
    }
    return mesh.get();
}

void Mesh::Fields(TypeBuilder<Mesh>& t) {
    t.Field("vertices", &Mesh::vertices_);
    t.Field("normals", &Mesh::normals_);
    t.Field("uv", &Mesh::uv_);
    // Index lists are first read into separate members, because they can only be checked once the
    // vertices are known. OnLoaded moves them into the sub-meshes.
    t.Field("triangles", &Mesh::data_triangles_);
    t.Field("submeshes", &Mesh::data_submeshes_);
}

void Mesh::OnLoaded() {
    std::vector<std::vector<uint32_t>> parts = std::move(data_submeshes_);
    // The single list is used only when no sub-meshes were given; if the data has both,
    // "triangles" is ignored.
    if (parts.empty())
        parts.push_back(std::move(data_triangles_));
    submeshes_.assign(1, {});
    // A part with bad indices is logged and not stored, while the parts after it keep their own
    // numbers.
    for (size_t i = 0; i < parts.size(); ++i)
        SetTriangles(std::move(parts[i]), static_cast<int>(i));
    // Missing normals, or a count that doesn't match the vertices, are replaced by computed ones.
    // This needs the triangles, so it follows the loop above.
    if (normals_.size() != vertices_.size())
        RecalculateNormals();
    RecalculateBounds();
    Changed();
}

ENGINE_REGISTER_ASSET(Mesh);

}  // namespace engine
