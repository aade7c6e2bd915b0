/*
 * Writes one PNG into the Android picture gallery by calling Java classes through the engine's
 * bridge. The save inserts an entry with its metadata, streams the bytes to the URI it gets back,
 * then publishes the entry in the way the API level needs. The resolver and the URI are declared
 * outside the try block so that its handler can still delete an entry whose save failed halfway.
 */
#include "photo/media_store_saver.h"

#include <chrono>
#include <exception>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/device/java_object.h"

namespace game {

using engine::JavaInt;
using engine::JavaLong;
using engine::JavaNull;
using engine::JavaObject;
namespace Log = engine::Log;

namespace {

// Closes a stream when the save leaves early; a close that fails then is only logged.
class StreamCloser {
  public:
    explicit StreamCloser(const JavaObject& stream) : stream_(stream) {}
    ~StreamCloser() {
        if (open_) {
            // Destructors are noexcept by default, so an exception leaving this one would end the
            // program.
            try {
                stream_.Call("close");
            } catch (const std::exception& e) {
                Log::Warning(std::string("[PhotoMode] closing the gallery stream failed: ") +
                             e.what());
            }
        }
    }
    void Close() {
        // Cleared before the call, so a close that throws isn't tried again by the destructor.
        open_ = false;
        stream_.Call("close");
    }

  private:
    // The stream has to outlive the closer; the save declares it first, so it is destroyed last.
    const JavaObject& stream_;
    bool open_ = true;
};

// Best effort: a failed save leaves no entry behind.
void RemoveEntry(const JavaObject& resolver, const JavaObject& uri) {
    // The save also calls this from its own catch block, where a second exception would escape to
    // the caller.
    try {
        resolver.CallInt("delete", {uri.arg(), JavaNull{}, JavaNull{}});
    } catch (const std::exception& e) {
        Log::Warning(std::string("[PhotoMode] Removing the unsaved gallery entry failed: ") +
                     e.what());
    }
}

}  // namespace

int MediaStoreSaver::GetAndroidApiLevel() {
    try {
        JavaObject version = JavaObject::FindClass("android.os.Build$VERSION");
        return version.GetStaticInt("SDK_INT");
    } catch (const std::exception&) {
        // Level 0 sends the save down the path for levels below 29.
        return 0;
    }
}

std::string MediaStoreSaver::DisplayName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    // The stamp takes 8 digits, an underscore and 6 digits, 15 characters plus the terminator. Two
    // photos within one second get the same name.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return std::string("Photo_") + text + ".png";
}

std::string MediaStoreSaver::AlbumOrDefault(const std::string& album) {
    return album.empty() ? kDefaultAlbum : album;
}

bool MediaStoreSaver::SaveToAndroidMediaStore(std::span<const uint8_t> png,
                                              const std::string& displayName,
                                              const std::string& album) {
    JavaObject resolver;
    JavaObject uri;
    try {
        Log::Info("[PhotoMode] SaveToAndroidMediaStore called. displayName=" + displayName +
                  ", bytes=" + std::to_string(png.size()) + ", album=" + album);
        const int level = GetAndroidApiLevel();
        Log::Info("[PhotoMode] SDK=" + std::to_string(level));

        JavaObject columns = JavaObject::FindClass("android.provider.MediaStore$MediaColumns");
        JavaObject images = JavaObject::FindClass("android.provider.MediaStore$Images$Media");
        JavaObject activity = JavaObject::CurrentActivity();
        resolver = activity.CallObject("getContentResolver");
        JavaObject values = JavaObject::New("android.content.ContentValues");
        const std::string relativePath = "Pictures/" + AlbumOrDefault(album);

        const std::string displayNameColumn = columns.GetStaticString("DISPLAY_NAME");
        const std::string mimeTypeColumn = columns.GetStaticString("MIME_TYPE");
        // The RELATIVE_PATH constant exists from level 29 on, so it isn't looked up below that.
        const std::string relativePathColumn =
            level >= 29 ? columns.GetStaticString("RELATIVE_PATH") : std::string();

        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // The store counts date_added in seconds but datetaken in milliseconds.
        const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
        const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        values.Call("put", {std::string("title"), displayName});
        values.Call("put", {displayNameColumn, displayName});
        values.Call("put", {mimeTypeColumn, std::string("image/png")});
        values.Call("put", {std::string("date_added"), JavaLong{seconds}});
        values.Call("put", {std::string("datetaken"), JavaLong{millis}});
        if (level >= 29) {
            values.Call("put", {relativePathColumn, relativePath});
            // Hides the unfinished photo from other apps until the update below clears the flag.
            values.Call("put", {std::string("is_pending"), JavaInt{1}});
        }

        JavaObject collection = images.GetStaticObject("EXTERNAL_CONTENT_URI");
        uri = resolver.CallObject("insert", {collection.arg(), values.arg()});
        Log::Info("[PhotoMode] insert uri = " + (uri ? uri.CallString("toString") : "null"));
        if (!uri) {
            Log::Warning("[PhotoMode] insert(MediaStore) -> null URI");
            return false;
        }

        {
            // The stream has its own block, so it is closed and its handle gone before the entry
            // is published.
            JavaObject stream = resolver.CallObject("openOutputStream", {uri.arg()});
            if (!stream) {
                Log::Warning("[PhotoMode] openOutputStream -> null");
                // This path returns without throwing, so the handler at the end won't remove the
                // entry.
                RemoveEntry(resolver, uri);
                return false;
            }
            StreamCloser closer(stream);
            stream.Call("write", {png});
            stream.Call("flush");
            // Closing here, not in the destructor, makes a failed close fail the whole save.
            closer.Close();
        }

        if (level < 29) {
            JavaObject intent =
                JavaObject::New("android.content.Intent",
                                {std::string("android.intent.action.MEDIA_SCANNER_SCAN_FILE")});
            intent.CallObject("setData", {uri.arg()});
            activity.Call("sendBroadcast", {intent.arg()});
        } else {
            // Replaces the 1 put in before the insert; the update sends the other columns again
            // unchanged.
            values.Call("put", {std::string("is_pending"), JavaInt{0}});
            resolver.CallInt("update", {uri.arg(), values.arg(), JavaNull{}, JavaNull{}});
        }
        Log::Info(engine::Format("[PhotoMode] Saved to Gallery OK: {0}/{1} (SDK {2})", relativePath,
                                 displayName, level));
        return true;
    } catch (const std::exception& e) {
        Log::Warning(std::string("[PhotoMode] MediaStore save failed: ") + e.what());
        // Still unset when the failure came before the insert returned, and then there is no entry
        // to remove.
        if (uri)
            RemoveEntry(resolver, uri);
        return false;
    }
}

}  // namespace game
