#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

// Names a truck model's interior camera mount and orbit pivot, assigned directly or found by
// child path.
class CameraAnchors : public engine::Component {
  public:
    engine::Ref<engine::Transform> interiorAnchor;
    engine::Ref<engine::Transform> orbitPivot;
    std::string interiorAnchorName = "InteriorAnchor";
    std::string orbitPivotName = "TPivot";

    // The assigned mount, else the child at interiorAnchorName, else none.
    engine::Transform* GetInteriorAnchor() const;
    // The assigned pivot, else the child at orbitPivotName, else this object's own transform.
    engine::Transform* GetOrbitPivot() const;

    static void Fields(engine::TypeBuilder<CameraAnchors>& t);
};

}  // namespace game
