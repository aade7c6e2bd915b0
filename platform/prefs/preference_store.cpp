/*
 * Holds typed entries in a sorted map and moves them to and from a versioned JSON file. OpenFile
 * runs Load once, and Load takes over entries only after Parse has accepted the whole file. From
 * then on getters and setters touch the map alone, until Save turns it back into the shape that
 * Parse expects. Save and Parse therefore have to change together.
 */
#include "platform/prefs/preference_store.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Parse accepts this number alone, so raising it makes existing files count as damaged unless
// Parse also learns to read them.
constexpr int kFormatVersion = 1;

// Narrows only after a range check in 64 bits: 2147483647 passes, 2147483648 gives nullopt. So
// does 5.0, which the library stores as a floating-point number.
std::optional<int> AsInt32(const Json& value) {
    // Tested first because is_number_integer is also true for unsigned values, and a huge one read
    // as signed could turn negative.
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(v);
    }
    return std::nullopt;
}

}  // namespace

// Fills out entry by entry, so after a failure it may hold those before the bad one. Load passes a
// temporary for this reason.
bool PreferenceStore::Parse(const std::string& bytes, Entries& out, std::string& reason) {
    std::optional<Json> root = ParseJson(bytes, /*allow_comments=*/false, &reason);
    if (!root) {
        return false;
    }
    if (!root->is_object()) {
        reason = "not a JSON object";
        return false;
    }
    auto version = root->find("version");
    if (version == root->end()) {
        reason = "no version";
        return false;
    }
    // A version that is no 32-bit integer yields nullopt, which compares unequal, so "1" in quotes
    // is refused as well.
    if (AsInt32(*version) != kFormatVersion) {
        reason = "unsupported version " + BriefJson(*version);
        return false;
    }
    auto entries = root->find("entries");
    if (entries == root->end() || !entries->is_object()) {
        reason = "\"entries\" is not an object";
        return false;
    }
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const std::string& key = it.key();
        const Json& entry = it.value();
        auto bad = [&](std::string_view why) {
            reason = "entry \"" + key + "\" " + std::string(why);
            return false;
        };
        // Exactly one member means an entry cannot claim both kinds, and that entry.begin() below
        // has something to point to.
        if (!entry.is_object() || entry.size() != 1) {
            return bad("is not an object with one member \"int\" or \"string\"");
        }
        if (auto i = entry.find("int"); i != entry.end()) {
            auto value = AsInt32(*i);
            if (!value) {
                return bad("has an \"int\" that is not a 32-bit integer");
            }
            out.insert_or_assign(key, *value);
        } else if (auto s = entry.find("string"); s != entry.end()) {
            if (!s->is_string()) {
                return bad("has a \"string\" that is not a string");
            }
            out.insert_or_assign(key, s->get<std::string>());
        } else {
            return bad("has an unknown kind " + BriefJson(Json(entry.begin().key())));
        }
    }
    return true;
}

namespace {

// "<file>.damaged-<local time>", with "-N" added when that name is taken.
fs::path AsideName(const fs::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + ".damaged-" + stamp;
    fs::path aside = base;
    std::error_code ec;
    // symlink_status looks at a link itself, so even a dangling link counts as taken. A second
    // damaged file within the same second gets "-1". If the status cannot be read, the name counts
    // as free and the rename decides.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<PreferenceStore>(new PreferenceStore({}, true));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFile(std::filesystem::path file) {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(std::move(file), false));
    store->Load();
    return store;
}

// Leaves the store empty on every path except a successful parse. A file that cannot be read stays
// where it is; only one that was read and refused is renamed.
void PreferenceStore::Load() {
    RemoveStaleTemporaries(file_);
    std::string error;
    std::optional<std::string> bytes = ReadFileBytes(file_, &error);
    if (!bytes) {
        // The link itself is checked, so a link to a missing target is logged as an error and not
        // taken for a first run.
        std::error_code ec;
        // Missing is the first run, not an error.
        if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) {
            return;
        }
        Log::Error("[Prefs] Cannot read preference file " + file_.string() + ": " + error);
        return;
    }
    Entries loaded;
    std::string reason;
    if (Parse(*bytes, loaded, reason)) {
        entries_ = std::move(loaded);
        return;
    }
    const fs::path aside = AsideName(file_);
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) {
        Log::Error("[Prefs] Damaged preference file " + file_.string() + " could not be moved to " +
                   aside.string() + " (" + ec.message() + "): " + reason);
        return;
    }
    Log::Error("[Prefs] Damaged preference file " + file_.string() + " moved to " + aside.string() +
               ": " + reason);
}

// get_if gives null for an entry holding a string, which leads to the default just as a missing
// key does. The map's std::less<> lets find take the string_view without building a string.
int PreferenceStore::GetInt(std::string_view key, int default_value) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return default_value;
    }
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : default_value;
}

// Replaces the whole entry, so a key that held a string changes its kind.
void PreferenceStore::SetInt(std::string_view key, int value) {
    entries_.insert_or_assign(std::string(key), value);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view default_value) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return std::string(default_value);
    }
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(default_value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    entries_.insert_or_assign(std::string(key), std::string(value));
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

// Found first and erased by iterator, since erasing by string_view needs a newer standard library.
// A missing key is ignored.
void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        entries_.erase(it);
    }
}

void PreferenceStore::DeleteAll() {
    entries_.clear();
}

// Builds all the bytes in memory before touching the disk. The count goes up only on success.
bool PreferenceStore::Save() {
    if (in_memory_) {
        ++save_count_;
        return true;
    }
    // Made an object explicitly, so that an empty store is written as {} and not as null, which
    // Parse would refuse.
    Json entries = Json::object();
    for (const auto& [key, value] : entries_) {
        if (const int* i = std::get_if<int>(&value)) {
            // A list holding one name-value pair becomes an object, such as {"int": 5}.
            entries[key] = {{"int", *i}};
        } else {
            entries[key] = {{"string", std::get<std::string>(value)}};
        }
    }
    Json root = Json::object();
    root["version"] = kFormatVersion;
    root["entries"] = std::move(entries);

    std::string bytes;
    // SetString takes any bytes, and dump throws on invalid UTF-8, so such text first shows up
    // here. The map keeps the original bytes; only the file gets the replacements, which a later
    // load then returns.
    try {
        bytes = root.dump(2);
    } catch (const Json::type_error&) {
        // Invalid UTF-8 in a key or string: keep the rest, mark the bad bytes.
        bytes = root.dump(2, ' ', false, Json::error_handler_t::replace);
        Log::Warning(
            "[Prefs] Some keys or strings are not valid UTF-8; saved with U+FFFD in place "
            "of the invalid bytes");
    }
    bytes += '\n';

    std::string error;
    // The folder has to exist before the file is written; if creating it fails, the write is
    // skipped and error keeps that cause.
    if (!EnsureFolder(file_.parent_path(), &error) || !WriteFileAtomic(file_, bytes, &error)) {
        Log::Error("[Prefs] Save failed: " + error);
        return false;
    }
    ++save_count_;
    return true;
}

// Returns copies, so the list stays valid while the caller deletes keys. The order is by bytes:
// "Z" comes before "a".
std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, value] : entries_) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace engine
