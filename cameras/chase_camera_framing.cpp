#include "cameras/chase_camera_framing.h"

#include "cameras/camera_modes_controller.h"
#include "platform/data/type_registry.h"

namespace game {

void ChaseCameraFraming::Fields(engine::TypeBuilder<ChaseCameraFraming>& t) {
    t.Field("tpLocalOffset", &ChaseCameraFraming::tpLocalOffset);
    t.Field("tpLookAhead", &ChaseCameraFraming::tpLookAhead);
}

ENGINE_REGISTER_COMPONENT(ChaseCameraFraming);

void ChaseCameraFraming::ApplyTo(CameraModesController& rig) const {
    rig.tpLocalOffset = tpLocalOffset;
    rig.tpLookAhead = tpLookAhead;
}

}  // namespace game
