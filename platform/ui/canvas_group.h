#pragma once

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace engine {

class GameObject;

// Fades and gates a whole subtree: alpha multiplies the opacity of every graphic under it,
// interactable false makes every control under it ignore the pointer, blocksRaycasts false lets
// pointers pass through its graphics. Groups on the way up combine until one that ignores its
// parents.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // What the enabled groups on an object and its parents make of it.
    static State Resolve(const GameObject* object);

    static void Fields(TypeBuilder<CanvasGroup>& t);
};

}  // namespace engine
