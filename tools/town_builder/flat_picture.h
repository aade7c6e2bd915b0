#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace game::flat {

struct Rgba {
    float r, g, b, a;
};

// A shape of a flat picture: whether a point (pixels, y up) lies in it, and its colour.
struct Shape {
    std::function<bool(float, float)> inside;
    Rgba color;
};

// A rectangle, its corners rounded by `radius`.
Shape Box(float x0, float y0, float x1, float y1, Rgba c, float radius = 0);
Shape Disc(float cx, float cy, float radius, Rgba c);
// A polygon (any winding, concave ones too), grown by `border` pixels all round.
Shape Polygon(std::vector<std::pair<float, float>> corners, Rgba c, float border = 0);

// The shapes drawn in order (the last on top) on a clear picture, four samples a pixel: 8-bit
// RGBA, rows from the bottom up.
std::vector<uint8_t> DrawShapes(int width, int height, const std::vector<Shape>& shapes);

}  // namespace game::flat
