/*
 * Derives the preference key, folder and file path from a save key, so reader and writer agree.
 */
#include "textures/user_texture_files.h"

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace game::UserTextureFiles {

std::string PrefsKey(const std::string& saveKey) {
    return "UTXP_" + saveKey;
}

std::filesystem::path FolderPath() {
    return engine::Engine::Current().data_folder() / "UserTextures";
}

std::string FilePath(const std::string& saveKey, std::string_view tag) {
    // Checked with the extension, as the name is used on disk: "../evil" is tested as
    // "../evil.png" and refused.
    if (!engine::IsSafeFileName(saveKey + ".png")) {
        engine::Log::Warning(std::string(tag) + " saveKey '" + saveKey +
                             "' tidak bisa dipakai sebagai nama file; gambar diabaikan.");
        return {};
    }
    return (FolderPath() / (saveKey + ".png")).string();
}

}  // namespace game::UserTextureFiles
