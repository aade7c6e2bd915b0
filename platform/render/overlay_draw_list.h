#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/color.h"
#include "platform/render/rect.h"
#include "platform/render/texture.h"

namespace engine {

// Screen-space triangles drawn over every camera: what the user interface hands the device each
// frame. Positions are pixels from the lower-left corner of the screen. The triangles go into as
// few draws as their textures allow: untextured ones join any draw (their texture coordinate
// says so, kUntextured), and clipping is done here on the triangles, so a clip starts no draw.
class OverlayDrawList {
  public:
    struct Vertex {
        Vector2 position;
        Vector2 uv;
        Color32 color;
    };
    struct Command {
        Ref<Texture> texture;  // none draws white
        bool textured = false;
        uint32_t first_index = 0;
        uint32_t index_count = 0;
    };
    // The texture coordinate of an untextured vertex: it shows white whatever the draw samples.
    static constexpr float kUntextured = -65536;

    // An axis-aligned rectangle; uv picks the part of the texture.
    void AddRect(Rect rect, Color color, Texture* texture = nullptr, Rect uv = {0, 0, 1, 1});
    // Four corners going round (lower-left, lower-right, upper-right, upper-left).
    void AddQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color color,
                 Texture* texture = nullptr);
    void AddTriangles(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                      Texture* texture = nullptr);
    // Later draws show only inside the rectangle (within any outer one).
    void PushClip(RectInt rect);
    void PopClip();

    void Clear();
    bool empty() const { return commands_.empty(); }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<Command>& commands() const { return commands_; }

  private:
    Command& CommandFor(Texture* texture);
    // Appends the part of a triangle inside the clip; none when it is all outside.
    void AddClipped(const Vertex (&corners)[3], RectInt clip);

    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<Command> commands_;
    std::vector<RectInt> clips_;
};

}  // namespace engine
