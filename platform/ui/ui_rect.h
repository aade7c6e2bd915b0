#pragma once

#include "platform/core/math.h"
#include "platform/data/registration.h"

namespace engine {

// A rectangle from its lower-left corner (x, y) and its size; a negative size contains nothing.
struct UiRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    static UiRect MinMax(float left, float bottom, float right, float top) {
        return {left, bottom, right - left, top - bottom};
    }
    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Lower and left edges inside, upper and right edges outside.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
    bool operator==(const UiRect& o) const = default;
};

// Scene data writes a rectangle as [x, y, width, height] or {"x", "y", "width", "height"}.
template <>
struct FieldCodec<UiRect> {
    static bool Read(const Json& j, UiRect& out, ReadContext& ctx);
};

}  // namespace engine
