#include "platform/data/asset_database.h"

#include <exception>

#include "platform/data/object_builder.h"

namespace engine {

namespace {
// Not owned: whoever sets it keeps the database alive, and the destructor resets it.
AssetDatabase* current_database = nullptr;
}

AssetDatabase* AssetDatabase::Current() {
    return current_database;
}
void AssetDatabase::SetCurrent(AssetDatabase* db) {
    current_database = db;
}

namespace {
std::map<std::string, AssetDatabase::FileLoader, std::less<>>& DefaultLoaders() {
    // Built on first use, so a loader can be registered from a static initialiser in another
    // source file.
    static std::map<std::string, AssetDatabase::FileLoader, std::less<>> loaders;
    return loaders;
}
}  // namespace

AssetDatabase::AssetDatabase(std::filesystem::path root) : root_(std::move(root)) {}

AssetDatabase::~AssetDatabase() {
    // Another database may be the current one, and the end of this one must not clear that.
    if (current_database == this)
        current_database = nullptr;
}

std::string AssetDatabase::NormalPath(std::string_view path, std::string* error) {
    const std::filesystem::path p(path);
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        *error = "an asset path can't be empty";
        return {};
    }
    // On Windows "/x" and "C:x" are not absolute but still have a root, so both tests are needed.
    if (p.is_absolute() || p.has_root_path()) {
        *error = "'" + std::string(path) + "' is not relative to the assets folder";
        return {};
    }
    // Works on the text alone, so the file need not exist. The generic form uses forward slashes,
    // which gives the same key on each platform.
    std::string normal = p.lexically_normal().generic_string();
    // After normalising, ".." can remain only at the front: "data/../../x.json" becomes
    // "../x.json" and is refused, while "data/../x.json" becomes "x.json". The slash in the test
    // lets a name such as "..x" through.
    if (normal == "." || normal == ".." || normal.rfind("../", 0) == 0) {
        *error = "'" + std::string(path) + "' leaves the assets folder";
        return {};
    }
    return normal;
}

void AssetDatabase::AddLoader(std::string extension, FileLoader fn) {
    // The key must match path::extension() exactly, with its dot and letter case. A second loader
    // for the same extension replaces the first.
    loaders_[std::move(extension)] = std::move(fn);
}

void AssetDatabase::AddDefaultLoader(std::string extension, FileLoader fn) {
    DefaultLoaders()[std::move(extension)] = std::move(fn);
}

bool AssetDatabase::IsLoaded(std::string_view path) const {
    std::string error;
    const std::string key = NormalPath(path, &error);
    return !key.empty() && (assets_.count(key) || templates_.count(key));
}

Ref<Object> AssetDatabase::LoadAsset(std::string_view path) {
    std::string error;
    const std::string key = NormalPath(path, &error);
    if (key.empty()) {
        Log::Error("Asset refused: " + error);
        return {};
    }
    if (auto it = assets_.find(key); it != assets_.end())
        return Ref<Object>(it->second.get());
    const std::filesystem::path full = root_ / key;

    try {
        const std::string extension = std::filesystem::path(key).extension().string();
        const FileLoader* loader = nullptr;
        if (auto own = loaders_.find(extension); own != loaders_.end())
            loader = &own->second;
        else if (auto shared = DefaultLoaders().find(extension); shared != DefaultLoaders().end())
            loader = &shared->second;
        if (loader) {
            std::unique_ptr<Object> made = (*loader)(full, key);
            if (!made)
                return {};
            Object* raw = made.get();
            assets_.emplace(key, std::move(made));
            return Ref<Object>(raw);
        }

        std::optional<Json> doc = ReadJsonFile(full, key, &error);
        if (!doc) {
            Log::Error(error);
            return {};
        }
        if (!doc->is_object()) {
            Log::Error(key + ": expected a data asset {\"type\": .., \"fields\": {..}}, " +
                       DescribeJson(*doc));
            return {};
        }
        auto type_it = doc->find("type");
        if (type_it == doc->end() || !type_it->is_string()) {
            Log::Error(key + ": a data asset needs \"type\": a registered asset type, " +
                       (type_it == doc->end() ? std::string("got none") : DescribeJson(*type_it)));
            return {};
        }
        const std::string type = type_it->get<std::string>();
        const TypeInfo* info = TypeRegistry::Find(type);
        if (!info || info->kind != TypeKind::Asset) {
            Log::Error(key + ": " +
                       (info ? "'" + type + "' is a " + TypeKindName(info->kind) +
                                   " type, not an asset type"
                             : "unknown asset type '" + type + "'"));
            return {};
        }
        std::unique_ptr<Object> made = info->factory();
        Object* asset = made.get();
        asset->SetName(std::filesystem::path(key).stem().string());
        // Cached before its fields are read, so assets that refer to each other share it.
        assets_.emplace(key, std::move(made));

        ReadContext ctx(key, "asset " + type);
        ctx.SetAssets(this);
        for (auto it = doc->begin(); it != doc->end(); ++it) {
            if (it.key() == "type")
                continue;
            if (it.key() == "fields") {
                info->table->ReadFields(info->instance_of(asset), it.value(), ctx, type);
            } else {
                auto scope = ctx.Enter(it.key());
                ctx.Error("no such key in a data asset (expected type, fields)");
            }
        }
        if (info->on_loaded) {
            try {
                info->on_loaded(*asset);
            } catch (const std::exception& e) {
                Log::Error(key + ": OnLoaded of " + type + " threw: " + e.what());
            }
        }
        return Ref<Object>(asset);
    } catch (const std::exception& e) {
        Log::Error(key + ": loading failed: " + e.what());
        return {};
    }
}

Ref<Template> AssetDatabase::LoadTemplate(std::string_view path) {
    std::string error;
    const std::string key = NormalPath(path, &error);
    if (key.empty()) {
        Log::Error("Template refused: " + error);
        return {};
    }
    if (auto it = templates_.find(key); it != templates_.end())
        return Ref<Template>(it->second.get());
    std::optional<Json> doc = ReadJsonFile(root_ / key, key, &error);
    if (!doc) {
        Log::Error(error);
        return {};
    }
    if (!doc->is_object()) {
        Log::Error(key + ": a template is one object {\"name\": .., \"components\": [..]}, " +
                   DescribeJson(*doc));
        return {};
    }
    // Only the outer shape has been checked. The document is moved into the template, so doc must
    // not be used after this.
    auto tpl = std::make_unique<Template>(key, std::move(*doc));
    Template* raw = tpl.get();
    templates_.emplace(key, std::move(tpl));
    return Ref<Template>(raw);
}

}  // namespace engine
