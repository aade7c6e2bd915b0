#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Replaces `file` with `bytes` so that, even if the process dies at any moment, the file holds
// either its old content or the new content, never a mix. Writes a temporary file next to the
// target, syncs it to disk and renames it over the target. The folder must already exist.
// On failure the old file is left untouched, no temporary remains, and *error says why.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error = nullptr);

// Removes the temporaries that WriteFileAtomic left for `file` when a process died mid-write
// (".<name>.tmp.<pid>.<n>" beside it), except those of this process and of any running one,
// which a save may still own. WriteFileAtomic calls it; returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& file);

// Removes the regular files in `folder` (never folders or links) whose name `owner_of` reads as
// left by a process, given by its pid, that no longer runs. Names it reads as none, and the files
// of this process and of any running one, stay. Returns how many went.
int RemoveFilesOfEndedProcesses(
    const std::filesystem::path& folder,
    const std::function<std::optional<long>(std::string_view name)>& owner_of);

// The process id written as `text`: decimal digits only, 1 to 9 of them, above 0.
std::optional<long> ProcessIdText(std::string_view text);

// The whole content of a regular file, or nothing (with *error set) when it can't be read or is
// something else (a folder, a FIFO, a device: those are refused without blocking).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file,
                                         std::string* error = nullptr);

// Whether a regular file is at the path; an empty path or an error reads as no.
bool IsExistingFile(const std::filesystem::path& file);

// Creates the folder and any missing parents. True when the folder exists afterwards.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// True when `name` can be used as a single file name inside a folder without leaving it:
// not empty, not "." or "..", and free of "/", "\", ".." and NUL bytes.
bool IsSafeFileName(std::string_view name);

// Where the game keeps its saves and preferences:
// $TRUCKGAME_DATA_DIR, else $XDG_DATA_HOME/truckgame, else $HOME/.local/share/truckgame.
// Empty variables count as unset. Empty when no home folder is known at all.
std::filesystem::path DataFolder();

// Where screenshots go: $XDG_PICTURES_DIR, else $HOME/Pictures.
std::filesystem::path PicturesFolder();

}  // namespace engine
