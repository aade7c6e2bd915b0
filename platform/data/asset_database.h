#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"

namespace engine {

// Data assets and templates under the assets root, each loaded once per path and shared by
// identity: the same path gives the same object for as long as the database lives.
//
// Paths are relative to the root ("data/TruckDatabase.json") and may not leave it. A data asset
// file is {"type": "<registered asset type>", "fields": {...}}; once its fields are set its
// OnLoaded() runs when the type has one. A template file is one OBJECT (see scene_loader.h).
class AssetDatabase {
  public:
    explicit AssetDatabase(std::filesystem::path root);
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // A data asset of type T; none (logged) when the file is missing, broken or of another type.
    template <class T>
    Ref<T> Load(std::string_view path);
    // A data asset of any registered type.
    Ref<Object> LoadAsset(std::string_view path);
    Ref<Template> LoadTemplate(std::string_view path);

    // Loads files with this extension (".png") through fn instead of as JSON data assets;
    // fn gets the full path and the relative one, and returns none (having logged) on failure.
    using FileLoader = std::function<std::unique_ptr<Object>(const std::filesystem::path& file,
                                                             const std::string& relative)>;
    void AddLoader(std::string extension, FileLoader fn);
    // A loader every database uses for files of this extension unless it has its own; layers
    // register theirs when their library loads.
    static void AddDefaultLoader(std::string extension, FileLoader fn);

    bool IsLoaded(std::string_view path) const;
    size_t LoadedCount() const { return assets_.size() + templates_.size(); }

    // The normalised relative path, or empty (with *error set) when it leaves the root.
    static std::string NormalPath(std::string_view path, std::string* error);

    static AssetDatabase* Current();
    static void SetCurrent(AssetDatabase* db);

  private:
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<Object>, std::less<>> assets_;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
    std::map<std::string, FileLoader, std::less<>> loaders_;
};

template <class T>
Ref<T> AssetDatabase::Load(std::string_view path) {
    Ref<Object> any = LoadAsset(path);
    if (!any)
        return {};
    Ref<T> typed = any.As<T>();
    if (!typed)
        Log::Error(std::string(path) + ": holds a " + TypeRegistry::NameOf(*any) + ", not a " +
                   TypeLabel<T>());
    return typed;
}

}  // namespace engine
