#pragma once

// Shared set-up of the fuzz targets: a scratch assets folder beside the project's own assets
// (their folders linked in), where each input is written as the file under test.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace engine::fuzz {

namespace fs = std::filesystem;

// The project's assets: $TRUCKGAME_ASSETS, else the source tree's.
inline fs::path ProjectAssets() {
    if (const char* env = std::getenv("TRUCKGAME_ASSETS"); env && *env)
        return env;
    return TRUCKGAME_SOURCE_ASSETS;
}

class ScratchAssets {
  public:
    // Links the project's asset folders in, so inputs may name real templates and materials, and
    // copies its project file (tags, layers).
    ScratchAssets() {
        Log::SetTerminalOutput(false);
        root_ = fs::temp_directory_path() / ("truckgame_fuzz." + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "scenes");
        std::error_code ec;
        for (const char* folder : {"data", "materials", "meshes", "sounds", "templates"})
            fs::create_directory_symlink(ProjectAssets() / folder, root_ / folder, ec);
        fs::create_directories(root_ / "fuzz");
        fs::copy_file(ProjectAssets() / "project.json", root_ / "project.json", ec);
    }
    ScratchAssets(const ScratchAssets&) = delete;
    ScratchAssets& operator=(const ScratchAssets&) = delete;
    ~ScratchAssets() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

    // Writes the input as `file` (relative to the root) and returns its full path.
    fs::path Write(const std::string& file, const uint8_t* data, size_t size) const {
        const fs::path full = root_ / file;
        std::ofstream(full, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return full;
    }

  private:
    fs::path root_;
};

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace engine::fuzz
