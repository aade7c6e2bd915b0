#include "platform/render/overlay_draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using Vertex = OverlayDrawList::Vertex;

Vertex Between(const Vertex& a, const Vertex& b, float t) {
    auto mix = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x + (static_cast<float>(y) - x) * t));
    };
    return {a.position + (b.position - a.position) * t, a.uv + (b.uv - a.uv) * t,
            Color32{mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                    mix(a.color.a, b.color.a)}};
}

// The part of a polygon on the kept side of x = edge (axis 0) or y = edge (axis 1).
int ClipAgainst(const Vertex* in, int n, int axis, float edge, bool keep_above, Vertex* out) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % n];
        const float da = (a.position[axis] - edge) * (keep_above ? 1.0f : -1.0f);
        const float db = (b.position[axis] - edge) * (keep_above ? 1.0f : -1.0f);
        if (da >= 0)
            out[count++] = a;
        if ((da < 0) != (db < 0))
            out[count++] = Between(a, b, da / (da - db));
    }
    return count;
}

}  // namespace

OverlayDrawList::Command& OverlayDrawList::CommandFor(Texture* texture) {
    if (!commands_.empty()) {
        Command& last = commands_.back();
        if (!texture)
            return last;
        if (!last.textured) {
            last.texture = Ref<Texture>(texture);
            last.textured = true;
        }
        if (last.texture.get() == texture)
            return last;
    }
    Command c;
    c.texture = Ref<Texture>(texture);
    c.textured = texture != nullptr;
    c.first_index = static_cast<uint32_t>(indices_.size());
    commands_.push_back(c);
    return commands_.back();
}

void OverlayDrawList::AddClipped(const Vertex (&corners)[3], RectInt clip) {
    const float x0 = static_cast<float>(clip.x), x1 = static_cast<float>(clip.XMax());
    const float y0 = static_cast<float>(clip.y), y1 = static_cast<float>(clip.YMax());
    float lo_x = corners[0].position.x, hi_x = lo_x, lo_y = corners[0].position.y, hi_y = lo_y;
    for (const Vertex& v : corners) {
        lo_x = std::min(lo_x, v.position.x);
        hi_x = std::max(hi_x, v.position.x);
        lo_y = std::min(lo_y, v.position.y);
        hi_y = std::max(hi_y, v.position.y);
    }
    const auto base = static_cast<uint32_t>(vertices_.size());
    if (lo_x >= x0 && hi_x <= x1 && lo_y >= y0 && hi_y <= y1) {
        vertices_.insert(vertices_.end(), corners, corners + 3);
        indices_.insert(indices_.end(), {base, base + 1, base + 2});
        return;
    }
    if (hi_x <= x0 || lo_x >= x1 || hi_y <= y0 || lo_y >= y1)
        return;
    // Each edge of the rectangle adds at most one corner.
    Vertex a[7], b[7];
    int n = ClipAgainst(corners, 3, 0, x0, true, a);
    n = ClipAgainst(a, n, 0, x1, false, b);
    n = ClipAgainst(b, n, 1, y0, true, a);
    n = ClipAgainst(a, n, 1, y1, false, b);
    if (n < 3)
        return;
    vertices_.insert(vertices_.end(), b, b + n);
    for (int i = 1; i + 1 < n; ++i)
        indices_.insert(indices_.end(), {base, base + static_cast<uint32_t>(i),
                                         base + static_cast<uint32_t>(i + 1)});
}

void OverlayDrawList::AddTriangles(std::span<const Vertex> vertices,
                                   std::span<const uint32_t> indices, Texture* texture) {
    const size_t whole = indices.size() - indices.size() % 3;
    if (vertices.empty() || whole == 0)
        return;
    // An index past the vertices would read outside the buffer: the list is left out.
    for (size_t i = 0; i < whole; ++i)
        if (indices[i] >= vertices.size())
            return;
    if (!clips_.empty() && clips_.back().empty())
        return;
    Command& c = CommandFor(texture);
    const size_t first_vertex = vertices_.size(), first_index = indices_.size();
    if (clips_.empty()) {
        const auto base = static_cast<uint32_t>(vertices_.size());
        vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
        for (size_t i = 0; i < whole; ++i)
            indices_.push_back(base + indices[i]);
    } else {
        for (size_t i = 0; i < whole; i += 3) {
            const Vertex corners[3] = {vertices[indices[i]], vertices[indices[i + 1]],
                                       vertices[indices[i + 2]]};
            AddClipped(corners, clips_.back());
        }
    }
    if (!texture)
        for (size_t i = first_vertex; i < vertices_.size(); ++i)
            vertices_[i].uv = Vector2(kUntextured);
    c.index_count += static_cast<uint32_t>(indices_.size() - first_index);
    // A clipped-away first draw leaves no empty command behind.
    if (c.index_count == 0 && &c == &commands_.back() && c.first_index == indices_.size())
        commands_.pop_back();
}

void OverlayDrawList::AddQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color color,
                              Texture* texture) {
    const Color32 c = ToColor32(color);
    const Vertex v[4] = {{corners[0], uvs[0], c},
                         {corners[1], uvs[1], c},
                         {corners[2], uvs[2], c},
                         {corners[3], uvs[3], c}};
    static constexpr uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    AddTriangles(v, kIndices, texture);
}

void OverlayDrawList::AddRect(Rect r, Color color, Texture* texture, Rect uv) {
    const Vector2 corners[4] = {{r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}, {r.x, r.YMax()}};
    const Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.XMax(), uv.y}, {uv.XMax(), uv.YMax()}, {uv.x, uv.YMax()}};
    AddQuad(corners, uvs, color, texture);
}

void OverlayDrawList::PushClip(RectInt rect) {
    // The stored rectangle is already cut by the outer ones, so the top entry alone is the clip in
    // force and a pop restores the outer one.
    clips_.push_back(clips_.empty() ? rect : rect.Intersect(clips_.back()));
}

void OverlayDrawList::PopClip() {
    if (!clips_.empty())
        clips_.pop_back();
}

void OverlayDrawList::Clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    clips_.clear();
}

}  // namespace engine
