/*
 * Gathers screen triangles into one vertex array and one index array, plus commands that each
 * cover a run of indices sharing a texture and a clip. Rectangles become quads and quads become
 * triangles, so AddTriangles is the one place that appends geometry. A command stores the clip in
 * force when its triangles are added, so a clip must be pushed before the draws it limits.
 */
#include "platform/render/overlay_draw_list.h"

namespace engine {

OverlayDrawList::Command& OverlayDrawList::CommandFor(Texture* texture) {
    const bool clipped = !clips_.empty();
    const RectInt clip = clipped ? clips_.back() : RectInt{};
    if (!commands_.empty()) {
        Command& last = commands_.back();
        // Only the latest command may grow, which keeps the draw order and one unbroken index run
        // per command. Clips are compared by value, so popping and pushing an equal rectangle
        // between draws still merges them.
        if (last.texture.get() == texture && last.textured == (texture != nullptr) &&
            last.clipped == clipped && (!clipped || last.clip == clip))
            return last;
    }
    Command c;
    c.texture = Ref<Texture>(texture);
    c.textured = texture != nullptr;
    c.clip = clip;
    c.clipped = clipped;
    c.first_index = static_cast<uint32_t>(indices_.size());
    commands_.push_back(c);
    return commands_.back();
}

void OverlayDrawList::AddTriangles(std::span<const Vertex> vertices,
                                   std::span<const uint32_t> indices, Texture* texture) {
    // Indices left over after the last full triangle are dropped: 7 become 6.
    const size_t whole = indices.size() - indices.size() % 3;
    if (vertices.empty() || whole == 0)
        return;
    // An index past the vertices would read outside the buffer: the list is left out.
    for (size_t i = 0; i < whole; ++i)
        if (indices[i] >= vertices.size())
            return;
    // Fetched before the indices are appended, because a new command takes first_index from their
    // current count.
    Command& c = CommandFor(texture);
    // Callers number their vertices from 0. With 4 already stored, a quad's 0, 1, 2, 0, 2, 3
    // becomes 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (size_t i = 0; i < whole; ++i)
        indices_.push_back(base + indices[i]);
    c.index_count += static_cast<uint32_t>(whole);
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
    const Vector2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    const Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}, {uv.x, uv.yMax()}};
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
