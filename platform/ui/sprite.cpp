#include "platform/ui/sprite.h"

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/ui/ui_system.h"

namespace engine {

Sprite* Sprite::Create(Ref<Object> texture, UiRect rect, Vector2 pivot) {
    UiSystem* ui = UiSystem::Current();
    if (!ui) {
        Log::Error("Sprite.Create: no engine is running");
        return nullptr;
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->SetName("Sprite");
    sprite->texture = texture;
    sprite->rect = rect;
    sprite->pivot = pivot;
    return ui->AdoptSprite(std::move(sprite));
}

void Sprite::Destroy() {
    MarkDestroyed();
}

void Sprite::Fields(TypeBuilder<Sprite>& t) {
    t.Field("rect", &Sprite::rect);
    t.Field("pivot", &Sprite::pivot);
    t.Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
    t.Field("texture", &Sprite::texture);
}

ENGINE_REGISTER_ASSET(Sprite);

}  // namespace engine
