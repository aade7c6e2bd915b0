// nav_baker: bakes each named scene's navigation mesh into scenes/<scene>.navmesh. The output
// depends only on the scene's colliders and its NavMeshSurface's settings.
//
//   nav_baker [assets folder] [scene...]      (default scene: Town)

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "tools/nav_baker/nav_baker.h"

#ifndef NAV_BAKER_ASSETS
#define NAV_BAKER_ASSETS "assets"
#endif

int main(int argc, char** argv) {
    const std::filesystem::path root = argc >= 2 ? argv[1] : NAV_BAKER_ASSETS;
    std::vector<std::string> scenes(argv + std::min(argc, 2), argv + argc);
    if (scenes.empty())
        scenes.push_back("Town");
    for (const std::string& scene : scenes) {
        std::string bytes, error;
        const std::string file = game::NavMeshFileFor(scene);
        if (!game::BakeSceneNavMesh(root, scene, &bytes, &error) ||
            !engine::WriteFileAtomic(root / file, bytes, &error)) {
            std::fprintf(stderr, "nav_baker: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s (%zu bytes)\n", file.c_str(), bytes.size());
    }
    return 0;
}
