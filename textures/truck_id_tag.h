#pragma once

#include <string>

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace engine {
class GameObject;
}

namespace game {

// Tells a truck model (garage or driving) the id of its catalogue row.
class TruckIdTag : public engine::Component {
  public:
    std::string id;

    // The first tag on the object or its descendants, inactive ones included; none for none.
    static TruckIdTag* FirstOn(const engine::GameObject* root);

    static void Fields(engine::TypeBuilder<TruckIdTag>& t);
};

}  // namespace game
