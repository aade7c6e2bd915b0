#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the gallery browser shows of one folder: its subfolders and the picture files that a
// MIME filter takes, each sorted by name: letter case aside and numbers by value ("foto2"
// before "foto10"), then exactly. Hidden entries
// (a leading ".") are left out; links are followed.
struct PictureFolder {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> pictures;
    // Why the folder could not be read; empty when it was.
    std::string error;

    static PictureFolder List(const std::filesystem::path& folder, std::string_view mime);
};

}  // namespace engine
