#pragma once

#include <string>

namespace game {

// Where a truck's livery lives: its PNG under "CustomTruckTextures" in the persistent data
// folder, and that file's absolute path under "trucktex.path." + truck id. Holds nothing in
// memory; main thread only.
class TruckCustomTextureStore {
  public:
    static constexpr const char* KeyPrefix = "trucktex.path.";

    TruckCustomTextureStore() = delete;

    // "" when the key is missing.
    static std::string GetSavedPath(const std::string& truckId);
    // Stores the path ("" for none) and saves the preference store. When the store cannot be
    // saved, the key keeps its earlier value and std::runtime_error is thrown.
    static void SavePath(const std::string& truckId, const std::string& path);
    // Deletes the key and saves the preference store; the file stays.
    static void Clear(const std::string& truckId);
    // The folder, created when missing. Throws std::runtime_error when it cannot be made.
    static std::string EnsureFolder();
    // EnsureFolder() joined with id + ".png". An id that would leave the folder ("/", "\",
    // "..", NUL) is refused with a warning and gives "".
    static std::string BuildFilePath(const std::string& truckId);
};

}  // namespace game
