/*
 * Loads a scene into an engine of its own, finds its NavMeshSurface and bakes the mesh into bytes,
 * leaving the writing of the file to the caller.
 */
#include "tools/nav_baker/nav_baker.h"

#include "platform/data/testing.h"
#include "platform/nav/nav_mesh_baker.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/scene/world.h"

namespace game {

std::string NavMeshFileFor(const std::string& scene) {
    return "scenes/" + scene + ".navmesh";
}

bool BakeSceneNavMesh(const std::filesystem::path& assets_root, const std::string& scene,
                      std::string* file_bytes, std::string* error) {
    // Lives for this call only, so nothing carries over from one scene to the next.
    engine::TestEngine test{{.assets_root = assets_root, .project_file = "project.json"}};
    if (!test.LoadScene(scene)) {
        *error = "the scene " + scene + " doesn't load";
        return false;
    }
    const engine::NavMeshSurface* surface = test.world().FindFirst<engine::NavMeshSurface>(true);
    if (!surface) {
        *error = "the scene " + scene + " has no NavMeshSurface";
        return false;
    }
    // The baker's own message is kept and gets the scene's name in front.
    if (!engine::BakeNavMesh(test.world(), *surface, file_bytes, error)) {
        *error = scene + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace game
