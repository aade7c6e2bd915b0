#pragma once

#include <array>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace engine {

enum class LineAlignment { View, TransformZ };
enum class LineTextureMode { Stretch, Tile };

template <>
struct EnumNames<LineAlignment> {
    static constexpr std::array names = {"View", "TransformZ"};
};
template <>
struct EnumNames<LineTextureMode> {
    static constexpr std::array names = {"Stretch", "Tile"};
};

// A ribbon through a list of points, drawn with material slot 0. It faces the camera that draws
// it (View) or lies across its object's z axis (TransformZ). Width and colour run from the start
// values to the end ones along the line; Stretch lays the texture once along the whole line.
// Round corners and end caps take numCornerVertices and numCapVertices extra vertices.
class LineRenderer : public Renderer {
  public:
    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;
    Color startColor = Color::white();
    Color endColor = Color::white();
    int numCornerVertices = 0;  // 0..90
    int numCapVertices = 0;     // 0..90
    bool useWorldSpace = true;  // else the points are in the object's space
    bool loop = false;
    LineAlignment alignment = LineAlignment::View;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int PositionCount() const { return static_cast<int>(positions_.size()); }
    // New points start at the origin; a negative count is 0.
    void SetPositionCount(int count);
    // Out-of-range indices are ignored (logged).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    // Replaces every point (the count becomes the array's).
    void SetPositions(const std::vector<Vector3>& positions);
    const std::vector<Vector3>& positions() const { return positions_; }
    // Both widths at once.
    void SetWidth(float width) { startWidth = endWidth = width; }

    // The ribbon's triangles for a camera at `eye` looking along `forward`, appended to out
    // (in world space). Returns the number of indices added.
    size_t BuildGeometry(Vector3 eye, Vector3 forward, bool orthographic, DrawCollector& out);

    bool GetWorldBounds(BoundingBox* out) override;
    void Collect(const Camera& camera, DrawCollector& out) override;

    static void Fields(TypeBuilder<LineRenderer>& t);

  private:
    std::vector<Vector3> WorldPoints();
    std::vector<Vector3> positions_;
};

}  // namespace engine
