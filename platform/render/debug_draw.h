#pragma once

#include "platform/core/math.h"
#include "platform/render/color.h"

namespace engine {

// Lines for looking at the game while it runs, kept for `duration` seconds of game time (one
// frame when 0). Cameras draw them when RenderSystem::show_debug_lines is on.
namespace DebugDraw {
void Line(Vector3 from, Vector3 to, Color color = Color::white(), float duration = 0);
void Ray(Vector3 from, Vector3 direction, Color color = Color::white(), float duration = 0);
// Three circles round the centre, one in each axis plane.
void WireSphere(Vector3 center, float radius, Color color = Color::white(), float duration = 0);
}  // namespace DebugDraw

}  // namespace engine
