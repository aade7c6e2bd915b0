#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace game {

// Where a user picture lives, shared by the picker that writes it and the binders that read it:
// "UserTextures/<saveKey>.png" under the persistent data folder, its path under "UTXP_" + key.
namespace UserTextureFiles {

std::string PrefsKey(const std::string& saveKey);
std::filesystem::path FolderPath();
// The file of a save key; "" with a warning tagged `tag` for a key that would leave the folder.
std::string FilePath(const std::string& saveKey, std::string_view tag);
// Stores a picture's path under `key` and saves the preference store. When the store cannot be
// saved the key keeps its earlier value and std::runtime_error is thrown: the save has failed.
void StorePath(const std::string& key, const std::string& path);
}  // namespace UserTextureFiles
}  // namespace game
