#pragma once

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/data/template.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// The point on a truck where a mission's cargo rides; holds at most one cargo, which it owns.
class CargoAnchor : public engine::Component {
  public:
    // Set: the cargo becomes a child with a kinematic body, riding along. Clear: it is placed
    // free in the world at the anchor's pose.
    bool parentAndKinematic = true;
    // Parented mode: keep the template's local pose (now relative to the anchor), else reset it.
    bool usePrefabLocalTransform = true;
    engine::Vector3 localPositionOffset{0, 0, 0};
    engine::Vector3 localEulerOffset{0, 0, 0};

    // True while the cargo object exists, wherever it is.
    bool HasCargo() const { return static_cast<bool>(_currentCargo); }
    engine::GameObject* currentCargo() const { return _currentCargo.get(); }

    // The new cargo; the one already held when occupied; none without a template.
    engine::GameObject* Mount(const engine::Ref<engine::Template>& cargoPrefab);
    // Destroys the held cargo, if any.
    void Unmount();

    static void Fields(engine::TypeBuilder<CargoAnchor>& t);

  private:
    engine::Ref<engine::GameObject> _currentCargo;
};

}  // namespace game
