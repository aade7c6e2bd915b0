/*
 * Works out the opacity and input gates of an object by walking from it up through its parents.
 * Nothing is cached, so a changed field counts at the next Resolve.
 */
#include "platform/ui/canvas_group.h"

#include "platform/core/math.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace engine {

CanvasGroup::State CanvasGroup::Resolve(const GameObject* object) {
    State s;
    for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled())
                continue;
            // Clamped before multiplying: 0.5 under a parent's 2 stays 0.5.
            s.alpha *= math::Clamp01(g->alpha);
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // Only noted here, so other groups on the same object still count, whatever their
            // order.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop)
            break;
    }
    return s;
}

void CanvasGroup::Fields(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha);
    t.Field("interactable", &CanvasGroup::interactable);
    t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

ENGINE_REGISTER_COMPONENT(CanvasGroup);

}  // namespace engine
