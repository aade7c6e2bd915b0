/*
 * Offers a scene's ambient, sky and fog settings to the current RenderSystem while the component
 * is enabled. The settings are described once as a record, and the component builds its own fields
 * from that table.
 */
#include "platform/render/render_environment.h"

#include "platform/data/type_registry.h"
#include "platform/render/render_system.h"

namespace engine {

void EnvironmentSettings::Fields(TypeBuilder<EnvironmentSettings>& t) {
    t.Field("ambientSkyColor", &EnvironmentSettings::ambientSkyColor);
    t.Field("ambientGroundColor", &EnvironmentSettings::ambientGroundColor);
    t.Field("skyColor", &EnvironmentSettings::skyColor);
    t.Field("horizonColor", &EnvironmentSettings::horizonColor);
    t.Field("groundColor", &EnvironmentSettings::groundColor);
    t.Field("fog", &EnvironmentSettings::fog);
    t.Field("fogColor", &EnvironmentSettings::fogColor);
    t.Field("fogStartDistance", &EnvironmentSettings::fogStartDistance);
    t.Field("fogEndDistance", &EnvironmentSettings::fogEndDistance);
}

void RenderEnvironment::OnEnable() {
    // With no current engine there is no system, and the component stays unregistered.
    if (RenderSystem* system = RenderSystem::Current())
        system->Add(this);
}

void RenderEnvironment::OnDisable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Remove(this);
}

void RenderEnvironment::Fields(TypeBuilder<RenderEnvironment>& t) {
    // The settings' fields sit directly in the component's.
    for (const FieldInfo& f : FieldTableFor<EnvironmentSettings>().fields()) {
        // Copied because the reader is kept after the loop variable is gone. A field added to
        // EnvironmentSettings::Fields becomes readable on the component with no change here.
        auto read = f.read;
        t.Custom(f.name, [read](RenderEnvironment& e, const Json& j, ReadContext& ctx) {
            read(&e.settings, j, ctx);
        });
    }
}

ENGINE_REGISTER_COMPONENT(RenderEnvironment);
ENGINE_REGISTER_RECORD(EnvironmentSettings, "EnvironmentSettings");

}  // namespace engine
