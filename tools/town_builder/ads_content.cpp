/*
 * Appends three objects, each carrying one component, to the end of the garage scene's object
 * list, which must already be an array for the insert to work.
 */
#include "tools/town_builder/ads_content.h"

#include "tools/town_builder/scene_object.h"

namespace game {

void AddGarageAdverts(Json* garage_scene) {
    Json& objects = (*garage_scene)["objects"];
    const Json adverts = {SceneObject("Ads Start-up").With(Component("AdsInitializer")).ToJson(),
                          SceneObject("Adverts").With(Component("InterstitialAdManager")).ToJson(),
                          SceneObject("Banner").With(Component("BannerAd")).ToJson()};
    objects.insert(objects.end(), adverts.begin(), adverts.end());
}

}  // namespace game
