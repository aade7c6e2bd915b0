/*
 * Turns a bare resource name into a normalized path below the resources folder and hands it to the
 * current asset database, after a quiet check that there is something to load.
 */
#include "platform/data/resources.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/data/asset_database.h"

namespace engine::Resources {

Ref<Template> LoadTemplate(std::string_view name) {
    AssetDatabase* db = AssetDatabase::Current();
    if (!db || name.empty())
        return {};
    std::string error;
    const std::string path =
        AssetDatabase::NormalPath(std::string(kFolder) + "/" + std::string(name) + ".json", &error);
    // A name that leaves the folder names no resource.
    if (path.empty() || path.rfind(std::string(kFolder) + "/", 0) != 0)
        return {};
    // A path that is already loaded needs no file on disk any more.
    if (!db->IsLoaded(path)) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(db->root() / path, ec))
            return {};
    }
    return db->LoadTemplate(path);
}

}  // namespace engine::Resources
