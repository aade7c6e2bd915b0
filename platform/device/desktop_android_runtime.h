#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/device/desktop_media_store.h"
#include "platform/device/java_runtime.h"

namespace engine {

class Engine;

// The phone's runtime on a desktop (Engine::GetService<DesktopAndroidRuntime>()), with exactly
// the members the game reaches through the bridge:
//   android.os.Build$VERSION              static int SDK_INT (api_level)
//   android.provider.MediaStore$MediaColumns
//                                         static String DISPLAY_NAME, MIME_TYPE, RELATIVE_PATH
//                                         (RELATIVE_PATH from level 29 on, as on a phone)
//   android.provider.MediaStore$Images$Media
//                                         static Uri EXTERNAL_CONTENT_URI
//   android.content.ContentValues         new(); put(String, String | Integer | Long)
//   android.content.Intent                new(String action); setData(Uri) -> Intent
//   the current activity                  getContentResolver(), sendBroadcast(Intent),
//                                         startActivity(Intent)
//   ContentResolver                       insert(Uri, ContentValues) -> Uri or null,
//                                         openOutputStream(Uri) -> OutputStream or null,
//                                         update(Uri, ContentValues, String, String[]) -> int,
//                                         delete(Uri, String, String[]) -> int
//   Uri                                   toString()
//   OutputStream                          write(byte[]), flush(), close()
// startActivity records the intent; with "android.settings.WIRELESS_SETTINGS" it opens the
// desktop's network settings when a known tool is on $PATH (through the ProcessLauncher, by
// argument vector; a tool that cannot be started is an ActivityNotFoundException), and quietly
// does nothing more when none is. With `refuse_activities` set it
// throws ActivityNotFoundException and starts nothing, as a phone without a handler does.
// Anything else throws JavaError ("ClassNotFoundException: ...", "NoSuchFieldError: ...",
// "NoSuchMethodError: ..."). Without a runtime (SetPresent(false)) every call throws.
class DesktopAndroidRuntime : public JavaRuntime {
  public:
    static constexpr const char* kWriteExternalStorage =
        "android.permission.WRITE_EXTERNAL_STORAGE";

    // Level 33, or $TRUCKGAME_ANDROID_API_LEVEL; the media store in PicturesFolder().
    explicit DesktopAndroidRuntime(Engine& engine);
    ~DesktopAndroidRuntime() override;

    int ApiLevel() const { return api_level_; }
    void SetApiLevel(int level) { api_level_ = level; }
    bool present() const { return present_; }
    void SetPresent(bool present) { present_ = present; }
    DesktopMediaStore& MediaStore() { return store_; }

    // Runtime permissions: a request is answered at once, granted unless told otherwise.
    bool HasPermission(std::string_view permission) const;
    void RequestPermission(std::string_view permission);
    bool grant_requests = true;
    std::vector<std::string> permission_requests;

    // What the game sent: the intent's action and its data address.
    struct IntentRecord {
        std::string action;
        std::string data;
    };
    std::vector<IntentRecord> broadcasts;
    std::vector<IntentRecord> started_activities;
    bool refuse_activities = false;

    static constexpr const char* kWirelessSettings = "android.settings.WIRELESS_SETTINGS";
    // What opens the network settings here: the first known tool on $PATH, none when there is
    // none.
    static std::vector<std::string> DesktopNetworkSettingsCommand();
    // Runs what an intent asks of the desktop, when it asks anything; throws JavaError when it
    // cannot.
    void OpenOnDesktop(const IntentRecord& intent);

    // Handles given out and not yet released.
    size_t LiveHandles() const { return handles_.size(); }

    JavaHandle FindClass(std::string_view name) override;
    JavaHandle CurrentActivity() override;
    JavaResult GetStatic(JavaHandle type, std::string_view field) override;
    JavaHandle New(std::string_view type, std::span<const JavaArg> args) override;
    JavaResult Call(JavaHandle object, std::string_view method,
                    std::span<const JavaArg> args) override;
    void Release(JavaHandle handle) noexcept override;

    struct Thing;

  private:
    void CheckPresent() const;
    JavaHandle Give(std::shared_ptr<Thing> thing);

    Engine& engine_;
    int api_level_ = 33;
    bool present_ = true;
    DesktopMediaStore store_;
    std::set<std::string, std::less<>> granted_;
    std::unordered_map<JavaHandle, std::shared_ptr<Thing>> handles_;
    std::shared_ptr<Thing> activity_;
    JavaHandle next_handle_ = 1;

    friend struct RuntimeAccess;
};

}  // namespace engine
