#pragma once

#include <functional>
#include <string>

#include "platform/scene/component.h"

namespace game {

// Opens the gallery for one picture with the user-picture title ("Pilih gambar untuk tekstur",
// "image/*"); a chosen path reaches `picked` on the main thread while the owner lives and its
// object is active. A cancel does nothing.
void PickUserPicture(engine::Component* owner, std::function<void(const std::string&)> picked);

}  // namespace game
