/*
 * Builds debug shapes out of single lines: Ray and WireSphere call Line, which hands each one to
 * the current RenderSystem and drops it when there is none.
 */
#include "platform/render/debug_draw.h"

#include <cmath>

#include "platform/render/render_system.h"

namespace engine::DebugDraw {

void Line(Vector3 from, Vector3 to, Color color, float duration) {
    if (RenderSystem* system = RenderSystem::Current())
        system->AddDebugLine(from, to, color, duration);
}

// The ray is drawn as long as direction, which is not normalised.
void Ray(Vector3 from, Vector3 direction, Color color, float duration) {
    Line(from, from + direction, color, duration);
}

void WireSphere(Vector3 center, float radius, Color color, float duration) {
    constexpr int kSegments = 24;
    constexpr float kStep = 2 * 3.14159265f / kSegments;
    if (!std::isfinite(radius))
        return;
    for (int axis = 0; axis < 3; ++axis) {
        auto point = [&](int i) {
            const float a = i * kStep, c = std::cos(a) * radius, s = std::sin(a) * radius;
            if (axis == 0)
                return center + Vector3(0, c, s);
            if (axis == 1)
                return center + Vector3(c, 0, s);
            return center + Vector3(c, s, 0);
        };
        // point(24) is a full turn, back at point(0) up to rounding, which closes the circle.
        for (int i = 0; i < kSegments; ++i)
            Line(point(i), point(i + 1), color, duration);
    }
}

}  // namespace engine::DebugDraw
