#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace game {

// The photo's way into the phone's picture gallery, through the bridge to the phone's runtime:
// the API level, and one PNG inserted into the media store's image collection ("Pictures/" +
// album, pending until written, from level 29 on; announced to the media scanner below it).
// Every handle opened is released, and the stream closed, on every path. A save that fails
// after the insert removes the entry again, so no broken photo stays in the gallery.
class MediaStoreSaver {
  public:
    MediaStoreSaver() = delete;
    static constexpr const char* kDefaultAlbum = "YourGameName";

    // "android.os.Build$VERSION".SDK_INT, 0 when it can't be read.
    static int GetAndroidApiLevel();
    // True when the photo was saved; failures are logged.
    static bool SaveToAndroidMediaStore(std::span<const uint8_t> png,
                                        const std::string& displayName, const std::string& album);
    // "Photo_yyyyMMdd_HHmmss.png" in local time.
    static std::string DisplayName(std::time_t when);
    // The album, or the default when empty.
    static std::string AlbumOrDefault(const std::string& album);
};

}  // namespace game
