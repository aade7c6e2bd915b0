/*
 * Registers the id field and finds a model's tag by searching its hierarchy, giving null for a
 * null root.
 */
#include "textures/truck_id_tag.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace game {

void TruckIdTag::Fields(engine::TypeBuilder<TruckIdTag>& t) {
    t.Field("id", &TruckIdTag::id);
}
ENGINE_REGISTER_COMPONENT(TruckIdTag);

TruckIdTag* TruckIdTag::FirstOn(const engine::GameObject* root) {
    return root ? root->GetComponentInChildren<TruckIdTag>(true) : nullptr;
}

}  // namespace game
