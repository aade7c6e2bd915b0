// The preference file as the game opens it at start: any content gives a store, never a crash.

#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "platform/prefs/preference_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::fuzz::ScratchAssets scratch;
    const std::filesystem::path folder = scratch.root() / "fuzz" / "prefs";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = scratch.Write("fuzz/prefs/prefs.json", data, size);
    auto store = engine::PreferenceStore::OpenFile(file);
    for (const std::string& key : store->Keys()) {
        store->GetInt(key);
        store->GetString(key);
    }
    store->Save();
    return 0;
}
