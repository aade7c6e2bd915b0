#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// Marks a wheel collider with a green wire sphere of its radius, for looking at the suspension
// while the game runs (drawn when debug lines are shown).
class TestWheel : public engine::Component {
  public:
    void LateUpdate() override;

    static void Fields(engine::TypeBuilder<TestWheel>& t);
};

}  // namespace game
