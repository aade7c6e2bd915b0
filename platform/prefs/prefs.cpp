#include "platform/prefs/prefs.h"

#include <memory>

#include "platform/core/log.h"

namespace engine {

namespace {
PreferenceStore* current = nullptr;
// Stands in while no store is installed; dropped whenever one is installed.
std::unique_ptr<PreferenceStore> stand_in;
bool reported_missing = false;
}  // namespace

void Prefs::SetCurrent(PreferenceStore* store) {
    current = store;
    stand_in.reset();
    // Allows one new error after each change, so removing a store later is reported again.
    reported_missing = false;
}

PreferenceStore* Prefs::Current() {
    return current;
}

PreferenceStore& Prefs::Store() {
    if (current) {
        return *current;
    }
    if (!reported_missing) {
        reported_missing = true;
        Log::Error("[Prefs] No preference store installed; preferences are kept in memory only");
    }
    if (!stand_in) {
        stand_in = PreferenceStore::InMemory();
    }
    return *stand_in;
}

int Prefs::GetInt(std::string_view key, int default_value) {
    return Store().GetInt(key, default_value);
}

void Prefs::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}

std::string Prefs::GetString(std::string_view key, std::string_view default_value) {
    return Store().GetString(key, default_value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}

bool Prefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}

void Prefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}

void Prefs::DeleteAll() {
    Store().DeleteAll();
}

bool Prefs::Save() {
    return Store().Save();
}

}  // namespace engine
