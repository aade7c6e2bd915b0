#include "textures/user_picture_pick.h"

#include "platform/gallery/gallery_service.h"
#include "platform/scene/game_object.h"

namespace game {

void PickUserPicture(engine::Component* owner, std::function<void(const std::string&)> picked) {
    engine::GalleryService* gallery = engine::GalleryService::Current();
    if (!gallery)
        return;
    gallery->PickImage(
        [owner, picked = std::move(picked)](std::optional<std::string> path) {
            if (path && !path->empty() && owner->gameObject()->ActiveInHierarchy())
                picked(*path);
        },
        "Pilih gambar untuk tekstur", "image/*", owner);
}

}  // namespace game
