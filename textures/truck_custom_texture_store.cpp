#include "textures/truck_custom_texture_store.h"

#include <filesystem>
#include <stdexcept>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "textures/user_texture_files.h"

namespace game {

std::string TruckCustomTextureStore::GetSavedPath(const std::string& truckId) {
    return engine::Prefs::GetString(KeyPrefix + truckId, "");
}

void TruckCustomTextureStore::SavePath(const std::string& truckId, const std::string& path) {
    UserTextureFiles::StorePath(KeyPrefix + truckId, path);
}

void TruckCustomTextureStore::Clear(const std::string& truckId) {
    engine::Prefs::DeleteKey(KeyPrefix + truckId);
    engine::Prefs::Save();
}

std::string TruckCustomTextureStore::EnsureFolder() {
    const std::filesystem::path folder =
        engine::Engine::Current().DataFolder() / "CustomTruckTextures";
    std::string error;
    if (!engine::EnsureFolder(folder, &error))
        throw std::runtime_error("cannot create " + folder.string() + ": " + error);
    return folder.string();
}

std::string TruckCustomTextureStore::BuildFilePath(const std::string& truckId) {
    // Checked before EnsureFolder runs, so a refused id creates nothing on disk. The id "a/b" is
    // tested as "a/b.png" and refused, and callers must handle the empty result.
    if (!engine::IsSafeFileName(truckId + ".png")) {
        engine::Log::Warning("[GarageTexture] Truck id '" + truckId +
                             "' tidak bisa dipakai sebagai nama file; livery tidak disimpan.");
        return {};
    }
    return (std::filesystem::path(EnsureFolder()) / (truckId + ".png")).string();
}

}  // namespace game
