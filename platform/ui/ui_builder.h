#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/ui/text.h"

namespace engine {

class Button;
class GameObject;
class RectTransform;

// Building interface objects from code (the stand-ins' panels): a child, its rectangle, a label
// and a plain button.
namespace UiBuilder {

// A root object kept across scene loads with a screen canvas of that order, for a panel built
// by code; an event system comes with it when the scene has none, so the panel takes presses.
// None without a world.
GameObject* OverlayRoot(const std::string& name, int sorting_order);
GameObject* Child(const std::string& name, GameObject* parent);
RectTransform* Place(GameObject* go, Vector2 anchor_min, Vector2 anchor_max, Vector2 position,
                     Vector2 size);
// A label that takes no pointers, on a new child.
Text* MakeLabel(GameObject* parent, const std::string& name, const std::string& text, int size,
                Vector2 anchor_min, Vector2 anchor_max, Vector2 position, Vector2 box,
                TextAnchor alignment = TextAnchor::MiddleCenter);
// An image of that colour on the object, and a button tinting it.
Button* MakeButton(GameObject* go, Vector4 color);

}  // namespace UiBuilder
}  // namespace engine
