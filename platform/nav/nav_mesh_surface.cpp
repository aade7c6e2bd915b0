/*
 * Ties a surface's enabled state to the engine's NavMeshSystem: enabling adds a mesh made from the
 * baked data and disabling removes it, with the component's own address as the key for both. The
 * bake settings play no part in queries; Fields binds them to the scene's data and BuildSettings
 * gathers them for a bake.
 */
#include "platform/nav/nav_mesh_surface.h"

#include "platform/core/log.h"
#include "platform/data/layer_mask.h"
#include "platform/data/type_registry.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/scene/engine.h"

namespace engine {

// layerMask and defaultArea aren't carried over, so a bake has to take those from the surface
// itself.
NavMeshBuildSettings NavMeshSurface::BuildSettings() const {
    NavMeshBuildSettings s;
    s.center = center;
    s.size = size;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentClimb = agentClimb;
    s.agentSlope = agentSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    return s;
}

void NavMeshSurface::OnEnable() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        return;
    if (!navMeshData) {
        Log::Error("NavMesh: " + Label() + " has no navigation mesh data; no routes");
        return;
    }
    // Add copies the tile, so replacing navMeshData later changes nothing until the surface is
    // enabled again.
    engine->GetService<NavMeshSystem>().Add(this, *navMeshData);
}

void NavMeshSurface::OnDisable() {
    if (Engine* engine = Engine::CurrentOrNull())
        if (NavMeshSystem* system = engine->FindService<NavMeshSystem>())
            system->Remove(this);
}

void NavMeshSurface::Fields(TypeBuilder<NavMeshSurface>& t) {
    t.Field("navMeshData", &NavMeshSurface::navMeshData);
    t.Custom("layerMask", [](NavMeshSurface& s, const Json& j, ReadContext& ctx) {
        ReadLayerMask(j, s.layerMask, ctx);
    });
    t.Field("defaultArea", &NavMeshSurface::defaultArea);
    t.Field("center", &NavMeshSurface::center);
    t.Field("size", &NavMeshSurface::size);
    t.Field("agentRadius", &NavMeshSurface::agentRadius);
    t.Field("agentHeight", &NavMeshSurface::agentHeight);
    t.Field("agentClimb", &NavMeshSurface::agentClimb);
    t.Field("agentSlope", &NavMeshSurface::agentSlope);
    t.Field("cellSize", &NavMeshSurface::cellSize);
    t.Field("cellHeight", &NavMeshSurface::cellHeight);
}

ENGINE_REGISTER_COMPONENT(NavMeshSurface);

}  // namespace engine
