#include "minimap/minimap_camera_follow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/time.h"

namespace game {

void MinimapCameraFollow::Fields(engine::TypeBuilder<MinimapCameraFollow>& t) {
    t.Field("target", &MinimapCameraFollow::target);
    t.Field("height", &MinimapCameraFollow::height);
    t.Field("followSmooth", &MinimapCameraFollow::followSmooth);
    t.Field("playerUp", &MinimapCameraFollow::playerUp);
    t.Field("orthoSize", &MinimapCameraFollow::orthoSize);
    t.Field("minZoom", &MinimapCameraFollow::minZoom);
    t.Field("maxZoom", &MinimapCameraFollow::maxZoom);
    t.Field("clampYToHeight", &MinimapCameraFollow::clampYToHeight);
    t.Method("SetZoom", &MinimapCameraFollow::SetZoom);
    t.Method("ZoomDelta", &MinimapCameraFollow::ZoomDelta);
    t.Method("SetTarget", &MinimapCameraFollow::SetTarget);
}
ENGINE_REGISTER_COMPONENT(MinimapCameraFollow);

float MinimapCameraFollow::ClampZoom(float size) const {
    // Limits given the wrong way round still give a size between them.
    return engine::math::Clamp(size, std::min(minZoom, maxZoom), std::max(minZoom, maxZoom));
}

void MinimapCameraFollow::Awake() {
    _cam = GetComponent<engine::Camera>();
    if (!_cam) {
        engine::Log::Warning("[MinimapCameraFollow] " + Label() +
                             " has no camera: the map only follows, it can't zoom.");
        return;
    }
    _cam->orthographic = true;
    // orthoSize keeps its authored value: at 300 with a maxZoom of 200, the camera shows 200 and
    // the field still says 300.
    _cam->orthographicSize = ClampZoom(orthoSize);
}

void MinimapCameraFollow::LateUpdate() {
    engine::Transform* t = target.get();
    if (!t)
        return;
    engine::Vector3 desired = t->position() + engine::Vector3(0, height, 0);
    if (clampYToHeight)
        desired.y = height;
    const float smooth_time = 1.0f / std::max(followSmooth, 0.0001f);
    engine::Transform* self = transform();
    self->SetPosition(engine::math::SmoothDamp(self->position(), desired, _vel, smooth_time,
                                               engine::Time::DeltaTime()));
    const float yaw = playerUp ? t->EulerAngles().y : 0.0f;
    self->SetRotation(engine::math::Euler(90, yaw, 0));
}

void MinimapCameraFollow::SetZoom(float size) {
    // Tested before clamping, so that infinity is refused and not turned into the upper limit.
    if (!std::isfinite(size)) {
        engine::Log::Warning(
            engine::Format("[MinimapCameraFollow] {0}: zoom {1} refused.", Label(), size));
        return;
    }
    size = ClampZoom(size);
    orthoSize = size;
    if (_cam)
        _cam->orthographicSize = size;
}

void MinimapCameraFollow::ZoomDelta(float delta) {
    // Starts from the size on show, which can differ from orthoSize until SetZoom has run.
    SetZoom((_cam ? _cam->orthographicSize : orthoSize) + delta);
}

void MinimapCameraFollow::SetTarget(engine::GameObject* truck) {
    target = truck ? truck->transform() : nullptr;
}

}  // namespace game
