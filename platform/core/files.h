#pragma once

#include <filesystem>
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
