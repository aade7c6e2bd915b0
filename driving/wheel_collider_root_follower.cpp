#include "driving/wheel_collider_root_follower.h"

#include "platform/core/math.h"
#include "platform/data/type_registry.h"

namespace game {

void WheelColliderRootFollower::Fields(engine::TypeBuilder<WheelColliderRootFollower>& t) {
    t.Field("truckBody", &WheelColliderRootFollower::truckBody);
}
ENGINE_REGISTER_COMPONENT(WheelColliderRootFollower);

void WheelColliderRootFollower::LateUpdate() {
    if (!truckBody)
        return;
    transform()->SetPosition(truckBody->position());
    transform()->SetRotation(engine::math::Euler(0, 0, truckBody->EulerAngles().z));
}

}  // namespace game
