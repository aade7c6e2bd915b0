#pragma once

#include <string>
#include <string_view>

#include "platform/prefs/preference_store.h"

namespace engine {

// Game-wide access to the preference store the engine installed. With no store installed the
// first call logs an error and the calls work on a temporary in-memory store that saves nothing.
class Prefs {
  public:
    // The store is not owned; pass nullptr before destroying it.
    static void SetCurrent(PreferenceStore* store);
    // The installed store, or nullptr.
    static PreferenceStore* Current();

    static int GetInt(std::string_view key, int default_value = 0);
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, std::string_view default_value = "");
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();

  private:
    static PreferenceStore& Store();
};

}  // namespace engine
