#include "shell/force_render_queue.h"

#include "platform/data/type_registry.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

namespace game {

void ForceRenderQueue::Fields(engine::TypeBuilder<ForceRenderQueue>& t) {
    t.Field("renderQueue", &ForceRenderQueue::renderQueue);
}

ENGINE_REGISTER_COMPONENT(ForceRenderQueue);

void ForceRenderQueue::Start() {
    auto* renderer = GetComponent<engine::Renderer>();
    if (!renderer || !renderer->SharedMaterial())
        return;
    if (engine::Material* own = renderer->material().get())
        own->SetRenderQueue(renderQueue);
}

}  // namespace game
