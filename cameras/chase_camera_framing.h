#pragma once

#include "platform/core/math.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

class CameraModesController;

// How the third-person camera frames this truck: a tall or long truck wants the camera higher
// and further back, looking further ahead, so the road ahead shows over it. On the truck's
// root; the camera rig takes it when it is bound to the truck.
class ChaseCameraFraming : public engine::Component {
  public:
    engine::Vector3 tpLocalOffset{0, 3, -7.5f};
    float tpLookAhead = 6;

    // Sets the rig's third-person offset and look-ahead to this truck's.
    void ApplyTo(CameraModesController& rig) const;

    static void Fields(engine::TypeBuilder<ChaseCameraFraming>& t);
};

}  // namespace game
