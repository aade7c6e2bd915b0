#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

// Keeps its object at the truck body's position, turned only by the body's roll.
class WheelColliderRootFollower : public engine::Component {
  public:
    engine::Ref<engine::Transform> truckBody;

    void LateUpdate() override;

    static void Fields(engine::TypeBuilder<WheelColliderRootFollower>& t);
};

}  // namespace game
