#include "platform/render/line_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

Vector3 Rotate(Vector3 v, float radians, Vector3 axis) {
    return glm::angleAxis(radians, axis) * v;
}

// A unit vector across the direction, seen along `view`.
Vector3 Across(Vector3 dir, Vector3 view) {
    Vector3 s = glm::cross(dir, view);
    // A direction that runs along the view has no sideways vector, so the y axis stands in, then
    // the x axis. No direction is parallel to both, so a unit direction does not leave a zero
    // vector to normalize.
    if (glm::dot(s, s) < 1e-12f) {
        s = glm::cross(dir, Vector3(0, 1, 0));
        if (glm::dot(s, s) < 1e-12f)
            s = glm::cross(dir, Vector3(1, 0, 0));
    }
    return glm::normalize(s);
}

}  // namespace

void LineRenderer::SetPositionCount(int count) {
    positions_.resize(static_cast<size_t>(std::max(count, 0)), Vector3(0));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= PositionCount()) {
        Log::Error("[Render] " + Label() + ": SetPosition index " + std::to_string(index) +
                   " is out of range 0.." + std::to_string(PositionCount() - 1));
        return;
    }
    positions_[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount())
        return Vector3(0);
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vector3>& positions) {
    positions_ = positions;
}

std::vector<Vector3> LineRenderer::WorldPoints() {
    std::vector<Vector3> points;
    points.reserve(positions_.size());
    // A null matrix means the points are already in world space.
    const Matrix4* m = useWorldSpace ? nullptr : &WorldMatrix();
    for (const Vector3& p : positions_) {
        const Vector3 w = m ? Vector3(*m * Vector4(p, 1)) : p;
        // One NaN or infinite point would spread into distances, texture coordinates and bounds,
        // so it is left out and its neighbours are joined.
        if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z))
            continue;
        // Points on top of each other make no segment.
        if (points.empty() || glm::distance(points.back(), w) > 1e-6f)
            points.push_back(w);
    }
    // A loop whose last point repeats the first would close with a segment of no length. Points A,
    // B, A become A, B, which is then drawn as an open line.
    if (loop && points.size() > 2 && glm::distance(points.back(), points.front()) <= 1e-6f)
        points.pop_back();
    return points;
}

size_t LineRenderer::BuildGeometry(Vector3 eye, Vector3 forward, bool orthographic,
                                   DrawCollector& out) {
    const std::vector<Vector3> pts = WorldPoints();
    const size_t n = pts.size();
    if (n < 2)
        return 0;
    const bool closed = loop && n > 2;
    // Four points make three segments when open and four when closed, the last running from point
    // 3 back to point 0.
    const size_t segments = closed ? n : n - 1;
    // Extra vertices split the arc, so k of them make k + 1 steps. With 0 a bend still gets one
    // triangle, while caps are left out altogether.
    const int corner_steps = std::clamp(numCornerVertices, 0, 90) + 1;
    const int cap_steps = std::clamp(numCapVertices, 0, 90) + 1;
    const bool caps = !closed && numCapVertices > 0;
    const size_t first_index = out.indices.size();

    // dist[i] is the length along the line up to point i. The extra entry holds a loop's full
    // length on its return to point 0, where dist[0] is 0.
    std::vector<float> dist(n + 1, 0);
    for (size_t i = 1; i <= segments; ++i)
        dist[i] = dist[i - 1] + glm::distance(pts[i - 1], pts[i % n]);
    const float total = dist[segments];

    auto t_at = [&](size_t i) { return total > 0 ? dist[i] / total : 0.0f; };
    auto width_at = [&](float t) {
        // Widths 1 and 3 with a multiplier of 2 give 4 halfway along. Negative widths count by
        // size, and non-finite ones become 0.
        const float w = (startWidth + (endWidth - startWidth) * t) * widthMultiplier;
        return std::isfinite(w) ? std::fabs(w) : 0.0f;
    };
    auto color_at = [&](float t) { return ToColor32(Color::Lerp(startColor, endColor, t)); };
    // In Tile mode the texture repeats once per start width: at width 0.5, a distance of 2 gives u
    // = 4. The floor avoids dividing by zero when the line starts at a point.
    const float tile_width = std::max(width_at(0), 1e-4f);
    auto u_at = [&](size_t i) {
        return textureMode == LineTextureMode::Stretch ? t_at(i) : dist[i] / tile_width;
    };
    const Vector3 object_z = transform()->forward();
    // Gives the direction from a point towards the viewer, which also serves as the normal. Under
    // perspective it differs from point to point; an eye lying on the point falls back to the
    // camera's backward direction.
    auto view_at = [&](Vector3 p) -> Vector3 {
        if (alignment == LineAlignment::TransformZ)
            return -object_z;
        if (orthographic)
            return -forward;
        const Vector3 v = eye - p;
        return glm::dot(v, v) > 1e-12f ? glm::normalize(v) : -forward;
    };
    auto vertex = [&](Vector3 p, Vector3 normal, Vector2 uv, Color32 c) {
        out.vertices.push_back({p, normal, uv, c});
        // Indices count from the start of the collector's vertices, which may already hold other
        // geometry.
        return static_cast<uint32_t>(out.vertices.size() - 1);
    };
    // A fan round `centre` from `from`, turning by `angle` about the view axis.
    auto fan = [&](Vector3 centre, Vector3 from, float angle, int steps, float half_width, float u,
                   Color32 c) {
        const Vector3 axis = view_at(centre);
        const uint32_t middle = vertex(centre, axis, {u, 0.5f}, c);
        uint32_t previous = vertex(centre + from * half_width, axis, {u, 0.5f}, c);
        for (int k = 1; k <= steps; ++k) {
            // Each step turns the original vector rather than the previous one, so rounding does
            // not build up over the fan.
            const Vector3 d = Rotate(from, angle * static_cast<float>(k) / steps, axis);
            const uint32_t next = vertex(centre + d * half_width, axis, {u, 0.5f}, c);
            out.indices.insert(out.indices.end(), {middle, previous, next});
            previous = next;
        }
    };

    std::vector<Vector3> dirs(segments);
    for (size_t i = 0; i < segments; ++i) {
        const Vector3 a = pts[i], b = pts[(i + 1) % n];
        const Vector3 d = glm::normalize(b - a);
        dirs[i] = d;
        const float ta = t_at(i), tb = t_at(i + 1);
        const float wa = width_at(ta) * 0.5f, wb = width_at(tb) * 0.5f;
        const Vector3 sa = Across(d, view_at(a)), sb = Across(d, view_at(b));
        const Color32 ca = color_at(ta), cb = color_at(tb);
        // Segments share no vertices, since each end is set across its own segment's direction.
        // This leaves a wedge open at the outside of a bend, which the corner fans fill.
        const uint32_t v0 = vertex(a - sa * wa, view_at(a), {u_at(i), 0}, ca);
        const uint32_t v1 = vertex(a + sa * wa, view_at(a), {u_at(i), 1}, ca);
        const uint32_t v2 = vertex(b + sb * wb, view_at(b), {u_at(i + 1), 1}, cb);
        const uint32_t v3 = vertex(b - sb * wb, view_at(b), {u_at(i + 1), 0}, cb);
        out.indices.insert(out.indices.end(), {v0, v1, v2, v0, v2, v3});
    }

    // Corners: fill the gap on the outer side of each bend.
    const size_t first_corner = closed ? 0 : 1;
    // An open line bends only at its inner points, 1 to n - 2; a loop can bend at each point.
    const size_t last_corner = closed ? n : n - 1;
    for (size_t j = first_corner; j < last_corner; ++j) {
        const Vector3 p = pts[j];
        // At point 0 of a loop with four segments, the previous one is dirs[3].
        const Vector3 d_prev = dirs[(j + segments - 1) % segments], d_next = dirs[j % segments];
        const Vector3 v = view_at(p);
        const Vector3 s_prev = Across(d_prev, v), s_next = Across(d_next, v);
        // If the next segment leans towards s_prev, the line turns to that side and the gap opens
        // on the other.
        const float outer = glm::dot(d_next, s_prev) > 0 ? -1.0f : 1.0f;
        const Vector3 a = s_prev * outer, b = s_next * outer;
        // The signed angle from a to b about the view axis, so the fan sweeps across the gap. A
        // right-angle bend with two corner vertices is filled in three steps of 30 degrees.
        const float angle = std::atan2(glm::dot(glm::cross(a, b), v), glm::dot(a, b));
        if (std::fabs(angle) < 1e-4f)
            continue;
        const float t = t_at(j);
        fan(p, a, angle, corner_steps, width_at(t) * 0.5f, u_at(j), color_at(t));
    }

    // Caps: half discs beyond both ends.
    if (caps) {
        for (int end = 0; end < 2; ++end) {
            const size_t i = end == 0 ? 0 : n - 1;
            const Vector3 p = pts[i];
            const Vector3 outward = end == 0 ? -dirs.front() : dirs.back();
            const Vector3 v = view_at(p);
            const Vector3 s = Across(end == 0 ? dirs.front() : dirs.back(), v);
            // A quarter turn of s shows which way the half circle would bulge; the sign is flipped
            // when that is back into the line.
            const float sign = glm::dot(Rotate(s, kPi / 2, v), outward) >= 0 ? 1.0f : -1.0f;
            const float t = end == 0 ? 0.0f : 1.0f;
            fan(p, s, sign * kPi, cap_steps, width_at(t) * 0.5f, u_at(end == 0 ? 0 : segments),
                color_at(t));
        }
    }
    return out.indices.size() - first_index;
}

bool LineRenderer::GetWorldBounds(BoundingBox* out) {
    const std::vector<Vector3> pts = WorldPoints();
    if (pts.size() < 2)
        return false;
    Vector3 lo = pts.front(), hi = pts.front();
    for (const Vector3& p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The ribbon can face any way, so the box grows by half the larger width on each axis: widths
    // 1 and 3 with a multiplier of 2 add 3. Corners and caps reach no further from their points.
    const float w =
        std::fabs(std::max(std::fabs(startWidth), std::fabs(endWidth)) * widthMultiplier) * 0.5f;
    out->SetMinMax(lo - Vector3(w), hi + Vector3(w));
    // An infinite or NaN width reports no bounds, although *out has been written by then.
    return std::isfinite(w);
}

void LineRenderer::Collect(const Camera& camera, DrawCollector& out) {
    Material* material = DrawMaterial(0);
    if (!material)
        return;
    // Taken before BuildGeometry appends, since the item must start at this line's first index.
    const uint32_t first = static_cast<uint32_t>(out.indices.size());
    const size_t count = BuildGeometry(camera.transform()->position(),
                                       camera.transform()->forward(), camera.orthographic, out);
    if (count == 0)
        return;
    DrawItem item;
    item.first_index = first;
    item.index_count = static_cast<uint32_t>(count);
    item.material = material;
    item.block = PropertyBlock(0);
    item.sort_center = bounds().center;
    out.Add(item);
}

void LineRenderer::Fields(TypeBuilder<LineRenderer>& t) {
    t.Inherit<Renderer>();
    t.Field("positions", &LineRenderer::positions_);
    t.Field("startWidth", &LineRenderer::startWidth);
    t.Field("endWidth", &LineRenderer::endWidth);
    // "width" is a shorthand that sets both ends; a value that cannot be read leaves them as they
    // are.
    t.Custom("width", [](LineRenderer& l, const Json& j, ReadContext& ctx) {
        float w = 1;
        if (FieldCodec<float>::Read(j, w, ctx))
            l.SetWidth(w);
    });
    t.Field("widthMultiplier", &LineRenderer::widthMultiplier);
    t.Field("startColor", &LineRenderer::startColor);
    t.Field("endColor", &LineRenderer::endColor);
    t.Field("numCornerVertices", &LineRenderer::numCornerVertices);
    t.Field("numCapVertices", &LineRenderer::numCapVertices);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    t.Field("loop", &LineRenderer::loop);
    t.Field("alignment", &LineRenderer::alignment);
    t.Field("textureMode", &LineRenderer::textureMode);
}

ENGINE_REGISTER_COMPONENT(LineRenderer);

}  // namespace engine
