#pragma once

#include <filesystem>
#include <string>

namespace game {

// Where a scene's baked navigation mesh lives under the assets folder: beside the scene.
std::string NavMeshFileFor(const std::string& scene);

// Loads the scene from the assets folder and bakes the mesh its NavMeshSurface describes into
// the file's bytes. False with *error when the scene doesn't load, has no surface or nothing to
// walk on.
bool BakeSceneNavMesh(const std::filesystem::path& assets_root, const std::string& scene,
                      std::string* file_bytes, std::string* error);

}  // namespace game
