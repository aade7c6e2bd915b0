#include "textures/user_texture_files.h"

#include <stdexcept>
#include "platform/core/files.h"

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"

namespace game::UserTextureFiles {

std::string PrefsKey(const std::string& saveKey) {
    return "UTXP_" + saveKey;
}

std::filesystem::path FolderPath() {
    return engine::Engine::Current().DataFolder() / "UserTextures";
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

void StorePath(const std::string& key, const std::string& path) {
    const bool had = engine::Prefs::HasKey(key);
    const std::string before = engine::Prefs::GetString(key, "");
    engine::Prefs::SetString(key, path);
    if (engine::Prefs::Save())
        return;
    // Memory goes back to what the stored file says, so that no later save of another key
    // stores this one behind the caller's back.
    if (had)
        engine::Prefs::SetString(key, before);
    else
        engine::Prefs::DeleteKey(key);
    throw std::runtime_error("the preference store could not be saved; " + key + " is unchanged");
}

}  // namespace game::UserTextureFiles
