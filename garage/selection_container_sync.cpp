#include "garage/selection_container_sync.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace game {

void SelectionContainerSync::Fields(engine::TypeBuilder<SelectionContainerSync>& t) {
    t.Field("selector", &SelectionContainerSync::selector);
    t.Field("commitOnDisable", &SelectionContainerSync::commitOnDisable);
    t.Method("CloseWithoutCommit", &SelectionContainerSync::CloseWithoutCommit);
    t.Method("CloseWithCommit", &SelectionContainerSync::CloseWithCommit);
}
ENGINE_REGISTER_COMPONENT(SelectionContainerSync);

void SelectionContainerSync::OnEnable() {
    if (GarageTruckSelector* s = selector.get())
        s->OpenSelection();
}

void SelectionContainerSync::OnDisable() {
    // A panel that is being destroyed (its scene unloading) leaves the selector alone: closing
    // would build a garage model into a scene that is going.
    if (gameObject()->destroying())
        return;
    if (GarageTruckSelector* s = selector.get())
        s->CloseSelection(commitOnDisable);
}

void SelectionContainerSync::CloseWithoutCommit() {
    CloseAndHide(false);
}

void SelectionContainerSync::CloseWithCommit() {
    CloseAndHide(true);
}

void SelectionContainerSync::CloseAndHide(bool commit) {
    if (GarageTruckSelector* s = selector.get())
        s->CloseSelection(commit);
    gameObject()->SetActive(false);
}

}  // namespace game
