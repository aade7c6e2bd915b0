#include "minimap/minimap_marker_simple.h"

#include <algorithm>

#include "minimap/minimap_camera_follow.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/world.h"

namespace game {

void MinimapMarkerSimple::Fields(engine::TypeBuilder<MinimapMarkerSimple>& t) {
    t.Field("minimapCamera", &MinimapMarkerSimple::minimapCamera);
    t.Field("worldOffset", &MinimapMarkerSimple::worldOffset);
    t.Field("faceTopDown", &MinimapMarkerSimple::faceTopDown);
    t.Field("topDownAngleX", &MinimapMarkerSimple::topDownAngleX);
    t.Field("matchMinimapYaw", &MinimapMarkerSimple::matchMinimapYaw);
    t.Field("scaleWithZoom", &MinimapMarkerSimple::scaleWithZoom);
    t.Field("baseOrthoSize", &MinimapMarkerSimple::baseOrthoSize);
    t.Field("baseScale", &MinimapMarkerSimple::baseScale);
}
ENGINE_REGISTER_COMPONENT(MinimapMarkerSimple);

void MinimapMarkerSimple::Awake() {
    _t = transform();
    if (!minimapCamera) {
        if (auto* follow = gameObject()->world().FindFirst<MinimapCameraFollow>(true))
            minimapCamera = follow->GetComponent<engine::Camera>();
    }
    const int layer = gameObject()->world().project().NameToLayer("MinimapIcon");
    if (layer >= 0)
        gameObject()->SetLayer(layer);
}

void MinimapMarkerSimple::LateUpdate() {
    engine::Transform* self = _t.get();
    if (!self)
        return;
    if (engine::Transform* parent = self->parent())
        self->SetPosition(parent->position() + worldOffset);
    engine::Camera* cam = minimapCamera.get();
    const float yaw = matchMinimapYaw && cam ? cam->transform()->EulerAngles().y : 0.0f;
    const float pitch = faceTopDown ? topDownAngleX : self->EulerAngles().x;
    self->SetRotation(engine::math::Euler(pitch, yaw, 0));
    if (scaleWithZoom && cam && cam->orthographic) {
        const float s = baseScale * cam->orthographicSize / std::max(baseOrthoSize, 0.0001f);
        self->SetLocalScale({s, s, s});
    }
}

}  // namespace game
