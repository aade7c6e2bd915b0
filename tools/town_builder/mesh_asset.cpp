/*
 * Builds a mesh from vertices with normals and turns it into a Mesh asset in JSON. The shape
 * methods add their own vertices and pass index triples to AddTriangle, the one place that adds
 * indices and settles their winding, so a shape needn't care which way round it lists its corners.
 * AddPlaced merges another mesh through the same path. Vertices are shared by the whole mesh,
 * while NextSubmesh closes the current index list and starts another; ToAsset writes the lists in
 * that order.
 */
#include "tools/town_builder/mesh_asset.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace game {
namespace {

Vec3 Minus(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Turned about z, then x, then y by angles in degrees.
Vec3 Turn(Vec3 v, Vec3 euler) {
    // Each turn works on the result of the one before, so their order matters. With euler {0, 90,
    // 0} the vector (0, 0, 1) becomes (1, 0, 0).
    const double k = std::numbers::pi / 180;
    const double cz = std::cos(euler.z * k), sz = std::sin(euler.z * k);
    const double cx = std::cos(euler.x * k), sx = std::sin(euler.x * k);
    const double cy = std::cos(euler.y * k), sy = std::sin(euler.y * k);
    v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
    v = {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
    return {v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
}

Vec3 Normalised(Vec3 v) {
    const double length = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged, which avoids a division by zero.
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

}  // namespace

uint32_t MeshAsset::AddVertex(Vec3 position, Vec3 normal) {
    positions_.push_back(position);
    normals_.push_back(normal);
    return static_cast<uint32_t>(positions_.size() - 1);
}

void MeshAsset::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 face =
        Cross(Minus(positions_[b], positions_[a]), Minus(positions_[c], positions_[a]));
    // This is the squared length of the cross product, so the cut is at a length of 1e-9. The
    // vertices of a dropped triangle stay, which keeps indices already handed out valid.
    if (Dot(face, face) <= 1e-18)
        return;
    const Vec3 na = normals_[a], nb = normals_[b], nc = normals_[c];
    // Summing the normals lets one test serve corners whose normals differ, as on a sphere.
    // Swapping two corners reverses the cross product.
    if (Dot(face, {na.x + nb.x + nc.x, na.y + nb.y + nc.y, na.z + nb.z + nc.z}) < 0)
        std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
}

void MeshAsset::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Both halves share the diagonal from a to c, so the corners must outline a convex shape. Each
    // half is wound or dropped by itself.
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void MeshAsset::AddFlatRect(double x0, double z0, double x1, double z1, double y) {
    const Vec3 up{0, 1, 0};
    AddQuad(AddVertex({x0, y, z0}, up), AddVertex({x0, y, z1}, up), AddVertex({x1, y, z1}, up),
            AddVertex({x1, y, z0}, up));
}

void MeshAsset::AddSphere(int segments, int rings) {
    // Each pole is one vertex shared by its whole fan, and the rings - 1 circles between them
    // start at index first. With 8 segments and 4 rings that makes 2 + 3 * 8 = 26 vertices, on
    // circles at latitudes 45, 0 and -45 degrees. At least 2 rings are needed, as the fans join
    // onto a circle.
    const uint32_t top = AddVertex({0, 0.5, 0}, {0, 1, 0});
    const uint32_t bottom = AddVertex({0, -0.5, 0}, {0, -1, 0});
    const uint32_t first = static_cast<uint32_t>(vertex_count());
    for (int r = 1; r < rings; ++r) {
        const double lat = std::numbers::pi / 2 - std::numbers::pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double lon = 2 * std::numbers::pi * s / segments;
            const Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat),
                         std::cos(lat) * std::sin(lon)};
            AddVertex({n.x / 2, n.y / 2, n.z / 2}, n);
        }
    }
    // r counts from 1, the circle next to the top; the remainder joins the last segment back to
    // the first.
    auto at = [&](int r, int s) {
        return first + static_cast<uint32_t>((r - 1) * segments + s % segments);
    };
    for (int s = 0; s < segments; ++s) {
        AddTriangle(top, at(1, s), at(1, s + 1));
        for (int r = 1; r + 1 < rings; ++r)
            AddQuad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        AddTriangle(bottom, at(rings - 1, s + 1), at(rings - 1, s));
    }
}

void MeshAsset::AddCylinder(int segments) {
    // A vector of unit length: used as it is for the side's normal and halved for a position at
    // radius 0.5.
    auto corner = [&](int s) {
        const double a = 2 * std::numbers::pi * s / segments;
        return Vec3{std::cos(a), 0, std::sin(a)};
    };
    for (int s = 0; s < segments; ++s) {
        const Vec3 a = corner(s), b = corner(s + 1);
        AddQuad(AddVertex({a.x / 2, -1, a.z / 2}, a), AddVertex({b.x / 2, -1, b.z / 2}, b),
                AddVertex({b.x / 2, 1, b.z / 2}, b), AddVertex({a.x / 2, 1, a.z / 2}, a));
    }
    // The caps get their own rim vertices, because their normals point along y while those of the
    // side point outwards.
    for (const double y : {-1.0, 1.0}) {
        const Vec3 n{0, y, 0};
        const uint32_t centre = AddVertex({0, y, 0}, n);
        const uint32_t ring = static_cast<uint32_t>(vertex_count());
        for (int s = 0; s < segments; ++s)
            AddVertex({corner(s).x / 2, y, corner(s).z / 2}, n);
        for (int s = 0; s < segments; ++s)
            AddTriangle(centre, ring + static_cast<uint32_t>(s),
                        ring + static_cast<uint32_t>((s + 1) % segments));
    }
}

void MeshAsset::AddBox(Vec3 centre, Vec3 size) {
    const Vec3 h{size.x / 2, size.y / 2, size.z / 2};
    // Each face: its normal axis and sign; the corners go round it.
    for (int axis = 0; axis < 3; ++axis)
        for (const double sign : {-1.0, 1.0}) {
            double n[3] = {0, 0, 0};
            n[axis] = sign;
            // Each face has four vertices of its own, 24 in all, since the three faces meeting at
            // a corner need different normals.
            const Vec3 normal{n[0], n[1], n[2]};
            uint32_t corners[4];
            for (int k = 0; k < 4; ++k) {
                double c[3];
                c[axis] = sign;
                // On the other two axes k goes through (-1, -1), (1, -1), (1, 1), (-1, 1). That
                // order suits the face with sign 1 and is backwards for sign -1, where AddTriangle
                // swaps it.
                c[(axis + 1) % 3] = k == 1 || k == 2 ? 1 : -1;
                c[(axis + 2) % 3] = k >= 2 ? 1 : -1;
                corners[k] = AddVertex(
                    {centre.x + c[0] * h.x, centre.y + c[1] * h.y, centre.z + c[2] * h.z}, normal);
            }
            AddQuad(corners[0], corners[1], corners[2], corners[3]);
        }
}

void MeshAsset::AddPlaced(const MeshAsset& part, Vec3 position, Vec3 scale, Vec3 euler) {
    // The part's vertices are copied in order, so its index i becomes first + i here. No component
    // of scale may be zero, as the normals are divided by it. A negative one mirrors the part, and
    // AddTriangle then winds the triangles afresh.
    const uint32_t first = static_cast<uint32_t>(vertex_count());
    for (size_t i = 0; i < part.positions_.size(); ++i) {
        const Vec3 p = part.positions_[i], n = part.normals_[i];
        const Vec3 turned = Turn({p.x * scale.x, p.y * scale.y, p.z * scale.z}, euler);
        // Normals take the inverse scale, so they stay square to the stretched faces.
        const Vec3 normal = Normalised(Turn({n.x / scale.x, n.y / scale.y, n.z / scale.z}, euler));
        AddVertex({turned.x + position.x, turned.y + position.y, turned.z + position.z}, normal);
    }
    for (size_t i = 0; i + 2 < part.indices_.size(); i += 3)
        AddTriangle(first + part.indices_[i], first + part.indices_[i + 1],
                    first + part.indices_[i + 2]);
}

void MeshAsset::NextSubmesh() {
    earlier_submeshes_.push_back(std::move(indices_));
    // A moved-from vector has no promised contents, so it is cleared before the next sub-mesh
    // fills it.
    indices_.clear();
}

Json MeshAsset::ToAsset() const {
    Json vertices = Json::array();
    Json normals = Json::array();
    for (size_t i = 0; i < positions_.size(); ++i) {
        vertices.push_back(Vec3Json(positions_[i]));
        normals.push_back(Vec3Json(normals_[i]));
    }
    Json fields = Json::object();
    fields["vertices"] = std::move(vertices);
    fields["normals"] = std::move(normals);
    // A single list is written as triangles, several as submeshes, never both. The current list
    // goes last even when empty, so a NextSubmesh with nothing after it still adds a slot.
    if (earlier_submeshes_.empty()) {
        fields["triangles"] = indices_;
    } else {
        Json submeshes = Json::array();
        for (const auto& s : earlier_submeshes_)
            submeshes.push_back(s);
        submeshes.push_back(indices_);
        fields["submeshes"] = std::move(submeshes);
    }
    Json asset = Json::object();
    asset["type"] = "Mesh";
    asset["fields"] = std::move(fields);
    return asset;
}

}  // namespace game
