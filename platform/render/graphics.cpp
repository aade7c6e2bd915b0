/*
 * Forwards a blit to the running engine's render system, or logs an error and copies nothing when
 * there is none.
 */
#include "platform/render/graphics.h"

#include "platform/core/log.h"
#include "platform/render/render_system.h"

namespace engine::Graphics {

void Blit(Texture* source, RenderTexture* dest) {
    RenderSystem* system = RenderSystem::Current();
    if (!system) {
        Log::Error("[Render] Blit: no engine is running");
        return;
    }
    system->Blit(source, dest);
}

}  // namespace engine::Graphics
