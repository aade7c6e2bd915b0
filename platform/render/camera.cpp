#include "platform/render/camera.h"

#include "platform/data/layer_mask.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/data/type_registry.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace engine {

int Camera::DefaultCullingMask() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? static_cast<int>(~engine->project().camera_hidden_layers) : -1;
}

// NaN passes through comparisons unnoticed, so it is tested first and replaced by 60. Otherwise 0
// becomes 1e-5 and 200 becomes 179, which keeps the tangent of the half angle positive and finite.
float Camera::SafeFieldOfView() const {
    if (!std::isfinite(fieldOfView))
        return 60;
    return math::Clamp(fieldOfView, 1e-5f, 179.0f);
}

float Camera::SafeNear() const {
    if (!std::isfinite(nearClipPlane) || nearClipPlane < 1e-4f)
        return 1e-4f;
    return nearClipPlane;
}

// Measured against the adjusted near plane, because the projection divides by far minus near. With
// near 0.3 and far 0.1 the result is about 0.3001.
float Camera::SafeFar() const {
    const float n = SafeNear();
    if (!std::isfinite(farClipPlane) || farClipPlane <= n + 1e-4f)
        return n + 1e-4f;
    return farClipPlane;
}

RectInt Camera::PixelRect() const {
    int w = 1, h = 1;
    if (RenderTexture* target = targetTexture.get()) {
        w = target->width();
        h = target->height();
    } else if (RenderSystem* system = RenderSystem::Current()) {
        w = system->ScreenWidth();
        h = system->ScreenHeight();
    }
    auto clamp01 = [](float v) { return std::isfinite(v) ? math::Clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float x0 = clamp01(rect.x), y0 = clamp01(rect.y);
    const float x1 = clamp01(rect.x + rect.width), y1 = clamp01(rect.y + rect.height);
    const int px = static_cast<int>(std::lround(x0 * w)),
              py = static_cast<int>(std::lround(y0 * h));
    return {px, py, std::max(0, static_cast<int>(std::lround(x1 * w)) - px),
            std::max(0, static_cast<int>(std::lround(y1 * h)) - py)};
}

float Camera::aspect() const {
    const RectInt r = PixelRect();
    return r.width > 0 && r.height > 0 ? static_cast<float>(r.width) / r.height : 1.0f;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    const Transform* t = transform();
    const Matrix4 inverse =
        glm::mat4_cast(glm::conjugate(t->rotation())) * glm::translate(Matrix4(1), -t->position());
    return glm::scale(Matrix4(1), Vector3(1, 1, -1)) * inverse;
}

Matrix4 Camera::ProjectionMatrix() const {
    if (has_custom_projection_)
        return custom_projection_;
    const float n = SafeNear(), f = SafeFar(), a = aspect();
    if (orthographic) {
        float size = std::isfinite(orthographicSize) ? orthographicSize : 5.0f;
        if (std::fabs(size) < 1e-6f)
            size = 1e-6f;
        return glm::ortho(-size * a, size * a, -size, size, n, f);
    }
    return glm::perspective(SafeFieldOfView() * math::kDeg2Rad, a, n, f);
}

void Camera::SetProjectionMatrix(const Matrix4& projection) {
    custom_projection_ = projection;
    has_custom_projection_ = true;
}

Matrix4 Camera::OffCentreProjection(const Matrix4& whole, Rect window) {
    // Clip x' = (x - c w) / s for a window of size s centred on c in normalised device units,
    // and the same for y; depth is kept.
    const float sx = window.width > 0 ? window.width : 1,
                sy = window.height > 0 ? window.height : 1;
    const float cx = 2 * window.x + sx - 1, cy = 2 * window.y + sy - 1;
    Matrix4 narrow(1);
    narrow[0][0] = 1 / sx;
    narrow[1][1] = 1 / sy;
    narrow[3][0] = -cx / sx;
    narrow[3][1] = -cy / sy;
    return narrow * whole;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector4 view = WorldToCameraMatrix() * Vector4(world, 1);
    Vector4 clip = ProjectionMatrix() * view;
    if (std::fabs(clip.w) < 1e-12f)
        clip.w = clip.w < 0 ? -1e-12f : 1e-12f;
    return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, -view.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const RectInt r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const RectInt r = PixelRect();
    const float w = r.width > 0 ? static_cast<float>(r.width) : 1.0f;
    const float h = r.height > 0 ? static_cast<float>(r.height) : 1.0f;
    return {(s.x - r.x) / w, (s.y - r.y) / h, s.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    if (has_custom_projection_) {
        // Along the line between the near and far planes' points, where it is v.z in front.
        const Matrix4 inverse = glm::inverse(custom_projection_);
        auto unproject = [&](float z) {
            const Vector4 p = inverse * Vector4(v.x * 2 - 1, v.y * 2 - 1, z, 1);
            return Vector3(p) / (std::fabs(p.w) < 1e-12f ? 1e-12f : p.w);
        };
        const Vector3 a = unproject(-1), b = unproject(1);
        const float span = a.z - b.z;
        const float t = std::fabs(span) < 1e-12f ? 0.0f : (v.z + a.z) / span;
        const Vector3 view = a + (b - a) * t;
        return transform()->position() + transform()->rotation() * Vector3(view.x, view.y, -view.z);
    }
    float half_h, half_w;
    if (orthographic) {
        half_h = std::isfinite(orthographicSize) ? orthographicSize : 5.0f;
        half_w = half_h * aspect();
    } else {
        half_h = std::tan(SafeFieldOfView() * 0.5f * math::kDeg2Rad) * v.z;
        half_w = half_h * aspect();
    }
    const Vector3 local((v.x * 2 - 1) * half_w, (v.y * 2 - 1) * half_h, v.z);
    return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
    const Vector3 origin = ViewportToWorldPoint(Vector3(v.x, v.y, SafeNear()));
    if (has_custom_projection_)
        return Ray(origin, ViewportToWorldPoint(Vector3(v.x, v.y, SafeFar())) - origin);
    if (orthographic)
        return Ray(origin, transform()->forward());
    return Ray(origin, origin - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

void Camera::Render() {
    if (RenderSystem* system = RenderSystem::Current())
        system->RenderCamera(*this);
}

Camera* Camera::main() {
    RenderSystem* system = RenderSystem::Current();
    return system ? system->MainCamera() : nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
    RenderSystem* system = RenderSystem::Current();
    return system ? system->cameras() : std::vector<Camera*>{};
}

void Camera::OnEnable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Add(this);
}

void Camera::OnDisable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Remove(this);
}

// The strings are the names under which data refers to the members.
void Camera::Fields(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    // A number, or the names of the layers drawn.
    t.Custom("cullingMask", [](Camera& c, const Json& j, ReadContext& ctx) {
        ReadLayerMask(j, c.cullingMask, ctx);
    });
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("depth", &Camera::depth);
    t.Field("rect", &Camera::rect);
    t.Field("targetTexture", &Camera::targetTexture);
}

ENGINE_REGISTER_COMPONENT(Camera);

}  // namespace engine
