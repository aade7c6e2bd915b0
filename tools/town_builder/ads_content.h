#pragma once

#include "tools/town_builder/asset_json.h"

namespace game {

// The garage's adverts, after its other objects: the advert start-up (AdsInitializer), the
// interstitial manager that the drive button's advert comes from, and the banner at the top.
void AddGarageAdverts(Json* garage_scene);

}  // namespace game
