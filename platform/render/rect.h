#pragma once

#include <algorithm>

#include "platform/core/math.h"
#include "platform/data/registration.h"

namespace engine {

// A rectangle from its lower-left corner (x, y) and its size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
    bool operator==(const Rect& o) const = default;
};

// Scene data writes a rectangle as [x, y, width, height] or {"x", "y", "width", "height"}.
template <>
struct FieldCodec<Rect> {
    static bool Read(const Json& j, Rect& out, ReadContext& ctx);
};

// A rectangle of whole pixels, (0, 0) being the lower-left pixel.
struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int XMax() const { return x + width; }
    int YMax() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const RectInt& o) const = default;

    // The part that lies inside the other rectangle (empty when they don't meet).
    RectInt Intersect(const RectInt& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(XMax(), o.XMax()), y1 = std::min(YMax(), o.YMax());
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

}  // namespace engine
