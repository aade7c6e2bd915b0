#include "ads/ads_initializer.h"

#include "platform/ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/world.h"

namespace game {

bool AdsInitializer::initialized = false;

void AdsInitializer::Fields(engine::TypeBuilder<AdsInitializer>&) {}

ENGINE_REGISTER_COMPONENT(AdsInitializer);

void AdsInitializer::Awake() {
    if (initialized)
        return;
    if (engine::AdService* service = engine::AdService::Current()) {
        const std::string name = service->name();
        service->Initialize([name] { engine::Log::Info("[Ads] " + name + " initialized"); });
    }
    // Set whether or not a service was found.
    initialized = true;
    engine::DontDestroyOnLoad(gameObject());
}

}  // namespace game
