/*
 * Free functions that assemble interface objects in code. OverlayRoot makes a root, Child hangs an
 * object under a parent, and Place and MakeButton fit out an object already made. MakeLabel runs
 * Child and Place itself.
 */
#include "platform/ui/ui_builder.h"

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace engine::UiBuilder {

GameObject* OverlayRoot(const std::string& name, int sorting_order) {
    World* world = World::Current();
    if (!world)
        return nullptr;
    GameObject* root = world->CreateObject(name);
    world->DontDestroyOnLoad(root);
    if (!EventSystem::current())
        root->AddComponent<EventSystem>();
    // A root canvas takes the screen's size by itself.
    root->AddComponent<Canvas>()->sortingOrder = sorting_order;
    return root;
}

// parent must not be null: its world and its transform are both used.
GameObject* Child(const std::string& name, GameObject* parent) {
    return parent->world().CreateObject(name, parent->transform());
}

RectTransform* Place(GameObject* go, Vector2 anchor_min, Vector2 anchor_max, Vector2 position,
                     Vector2 size) {
    // Reuses the rectangle if the object has one, so Place can be called again to move it.
    auto* rect = go->GetComponent<RectTransform>();
    if (!rect)
        rect = go->AddComponent<RectTransform>();
    rect->anchorMin = anchor_min;
    rect->anchorMax = anchor_max;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

Text* MakeLabel(GameObject* parent, const std::string& name, const std::string& text, int size,
                Vector2 anchor_min, Vector2 anchor_max, Vector2 position, Vector2 box,
                TextAnchor alignment) {
    GameObject* go = Child(name, parent);
    Place(go, anchor_min, anchor_max, position, box);
    auto* label = go->AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->alignment = alignment;
    // Lets a press on the text reach the graphic beneath, such as a button's image.
    label->raycastTarget = false;
    return label;
}

Button* MakeButton(GameObject* go, Vector4 color) {
    auto* image = go->AddComponent<Image>();
    image->color = color;
    auto* button = go->AddComponent<Button>();
    // Drawing multiplies the image's colour by the button's tint: 0.5 under a tint of 0.8 shows as
    // 0.4.
    button->targetGraphic = image;
    return button;
}

}  // namespace engine::UiBuilder
