/*
 * Forwards static navigation queries to the current engine's NavMeshSystem, and gives the empty
 * answer itself when there is no engine or no such system.
 */
#include "platform/nav/nav_mesh.h"

#include "platform/nav/nav_mesh_system.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

NavMeshSystem* System() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->FindService<NavMeshSystem>() : nullptr;
}

}  // namespace

bool NavMesh::SamplePosition(Vector3 source, float max_distance, int area_mask, NavMeshHit* hit) {
    // Serves as the cleared result when there is no system, and as a stand-by target when the
    // caller passes a null hit.
    NavMeshHit none;
    NavMeshSystem* system = System();
    if (!system) {
        if (hit)
            *hit = none;
        return false;
    }
    return system->SamplePosition(source, max_distance, area_mask, hit ? hit : &none);
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int area_mask, NavMeshPath& path) {
    NavMeshSystem* system = System();
    if (!system) {
        path.ClearCorners();
        return false;
    }
    return system->CalculatePath(from, to, area_mask, path);
}

}  // namespace engine
