#include "tools/town_builder/flat_picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game::flat {

Shape Box(float x0, float y0, float x1, float y1, Rgba c, float radius) {
    return {[=](float x, float y) {
                const float cx = std::clamp(x, x0 + radius, x1 - radius);
                const float cy = std::clamp(y, y0 + radius, y1 - radius);
                const float dx = x - cx, dy = y - cy;
                return x >= x0 && x <= x1 && y >= y0 && y <= y1 &&
                       dx * dx + dy * dy <= radius * radius;
            },
            c};
}

Shape Disc(float cx, float cy, float radius, Rgba c) {
    return {[=](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                return dx * dx + dy * dy <= radius * radius;
            },
            c};
}

Shape Polygon(std::vector<std::pair<float, float>> corners, Rgba c, float border) {
    return {[corners = std::move(corners), border](float x, float y) {
                bool in = false;
                float nearest = 1e30f;
                for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                    const auto [ax, ay] = corners[j];
                    const auto [bx, by] = corners[i];
                    if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay))
                        in = !in;
                    const float ex = bx - ax, ey = by - ay;
                    const float t = std::clamp(
                        ((x - ax) * ex + (y - ay) * ey) / std::max(ex * ex + ey * ey, 1e-12f), 0.0f,
                        1.0f);
                    nearest = std::min(nearest, std::hypot(x - ax - ex * t, y - ay - ey * t));
                }
                return in || nearest <= border;
            },
            c};
}

std::vector<uint8_t> DrawShapes(int width, int height, const std::vector<Shape>& shapes) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    constexpr std::array<float, 2> kOffsets{0.25f, 0.75f};
    constexpr Rgba kClear{0, 0, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (float oy : kOffsets)
                for (float ox : kOffsets) {
                    Rgba c = kClear;
                    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
                        if (it->inside(x + ox, y + oy)) {
                            c = it->color;
                            break;
                        }
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            const auto byte = [](float v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            p[0] = byte(a > 0 ? r / a : 0);
            p[1] = byte(a > 0 ? g / a : 0);
            p[2] = byte(a > 0 ? b / a : 0);
            p[3] = byte(a / 4);
        }
    return rgba;
}

}  // namespace game::flat
