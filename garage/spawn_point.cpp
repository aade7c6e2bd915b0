#include "garage/spawn_point.h"

#include "platform/core/math.h"
#include "platform/scene/transform.h"

namespace game {

void PlaceAtSpawnPoint(engine::Transform* object, engine::Transform* point) {
    if (!object || !point)
        return;
    object->SetParent(point, false);
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalRotation(engine::math::Identity());
}

}  // namespace game
