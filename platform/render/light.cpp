/*
 * Joins a light to the current render system when it is enabled and takes it out when disabled,
 * doing nothing without a system, and registers its fields by name.
 */
#include "platform/render/light.h"

#include "platform/data/type_registry.h"
#include "platform/render/render_system.h"

namespace engine {

void Light::OnEnable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Add(this);
}

void Light::OnDisable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Remove(this);
}

void Light::Fields(TypeBuilder<Light>& t) {
    t.Field("type", &Light::type);
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
}

ENGINE_REGISTER_COMPONENT(Light);

}  // namespace engine
