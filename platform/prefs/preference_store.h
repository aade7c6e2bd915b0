#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The game's key-value preferences: whole numbers and strings under case-sensitive keys.
// Setters change memory only; Save() writes the whole store to its file atomically.
// Not thread-safe: use it from the main thread.
//
// File format, JSON, one member per key; each entry names its kind:
//   {
//     "version": 1,
//     "entries": {
//       "PLAYER_CASH": {"int": 50000},
//       "OWNED_TRUCK_IDS": {"string": "a,b"}
//     }
//   }
// "int" holds a 32-bit signed integer, "string" a UTF-8 string. Other top-level members are
// ignored. Anything else (bad JSON, a number past the range of a double, nesting deeper than
// kMaxJsonDepth, another version, an entry of another shape, an int out of range) makes the file
// damaged: it is renamed, bytes intact, to "<file>.damaged-<YYYYmmdd-HHMMSS>", an error is logged
// and the store starts empty.
class PreferenceStore {
  public:
    // A store without a file: Save() succeeds and writes nothing.
    static std::unique_ptr<PreferenceStore> InMemory();
    // A store kept in `file`, loaded from it when it exists. Never fails: an unreadable or
    // damaged file, or one that is not a regular file (never waited on), gives an empty store
    // and an error in the log. Temporaries that killed saves left beside it are removed.
    static std::unique_ptr<PreferenceStore> OpenFile(std::filesystem::path file);

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Getters return the default when the key is missing or holds the other kind.
    int GetInt(std::string_view key, int default_value = 0) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view default_value = "") const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the store to its file, creating the folder when needed. On failure logs an error,
    // keeps the values in memory and leaves the previous file as it was.
    bool Save();

    // Every key, sorted.
    std::vector<std::string> Keys() const;
    // Empty for an in-memory store.
    const std::filesystem::path& file() const { return file_; }
    // Save() calls that succeeded, including those of an in-memory store.
    int SaveCount() const { return save_count_; }

  private:
    using Value = std::variant<int, std::string>;
    using Entries = std::map<std::string, Value, std::less<>>;

    PreferenceStore(std::filesystem::path file, bool in_memory)
        : file_(std::move(file)), in_memory_(in_memory) {}
    void Load();
    // Fills `out` from a file's bytes, or explains in `reason` why they are not a valid store.
    static bool Parse(const std::string& bytes, Entries& out, std::string& reason);

    std::filesystem::path file_;
    bool in_memory_;
    Entries entries_;
    int save_count_ = 0;
};

}  // namespace engine
