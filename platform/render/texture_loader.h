#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/data/asset_database.h"
#include "platform/render/texture_2d.h"

namespace engine {

// Texture files of the assets folder: ".png", ".jpg" and ".jpeg" load as Texture2D named after
// the file. An optional "<file>.json" beside it sets how:
//   {"readable": false, "mipmaps": true, "linear": false, "format": "RGBA32",
//    "filterMode": "Bilinear", "wrapMode": "Repeat"}
// (these are the defaults). A damaged file or sidecar is logged and gives none. Registering
// again is harmless.
void RegisterTextureLoaders(AssetDatabase& database);

std::unique_ptr<Texture2D> LoadTextureFile(const std::filesystem::path& file,
                                           const std::string& shown);

}  // namespace engine
