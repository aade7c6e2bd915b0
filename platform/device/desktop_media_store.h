#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// A column value of a media entry: a String, an Integer or a Long.
using MediaValue = std::variant<std::string, int32_t, int64_t>;
// Columns in the order they were put.
using MediaColumns = std::vector<std::pair<std::string, MediaValue>>;

// The phone's picture gallery on a desktop: the image collection of the media store, kept as
// files in the pictures folder. An entry's relative path "Pictures/<album>" is the folder
// <pictures folder>/<album>; an entry without one lands in the pictures folder itself. The
// bytes go to a hidden staging file and appear under the display name only when the entry is
// published: when its stream closes for an entry that is not pending, or when an update clears
// "is_pending" after the stream closed. A staging file is ".pending-<pid>-<id>-<display name>";
// those of processes that no longer run are removed from the folder at the next insert there.
// A name that is taken gets " (1)", " (2)"... before its extension; nothing is ever
// overwritten. Refused values throw JavaError.
class DesktopMediaStore {
  public:
    struct Entry {
        int64_t id = 0;
        MediaColumns columns;  // the index: every column as last put, in order
        std::filesystem::path folder;
        std::filesystem::path file;  // the staging file, then the published one
        bool pending = false;
        bool published = false;
        bool written = false;  // a stream was opened and closed without a failed write
    };

    explicit DesktopMediaStore(std::filesystem::path pictures_folder);
    ~DesktopMediaStore();
    DesktopMediaStore(const DesktopMediaStore&) = delete;
    DesktopMediaStore& operator=(const DesktopMediaStore&) = delete;

    const std::filesystem::path& PicturesFolder() const { return pictures_folder_; }
    void SetPicturesFolder(std::filesystem::path folder) { pictures_folder_ = std::move(folder); }

    // Fault injection for tests: insert gives none, the stream gives none, a write fails.
    bool fail_insert = false;
    bool fail_open_stream = false;
    bool fail_write = false;

    // A new entry's id, or none. Below API level 29 the relative path column does not exist
    // and writing needs the storage permission.
    std::optional<int64_t> Insert(const MediaColumns& values, int api_level, bool may_write);
    // Replaces or adds the columns; 1 for a known entry, else 0.
    int Update(int64_t id, const MediaColumns& values);
    // Removes an entry and its file; 1 for a known entry, else 0.
    int Delete(int64_t id);

    // A stream that writes the entry's bytes, or none.
    std::optional<int64_t> OpenOutputStream(int64_t id);
    void Write(int64_t stream, std::span<const uint8_t> bytes);
    void Flush(int64_t stream);
    void Close(int64_t stream);
    size_t OpenStreams() const { return streams_.size(); }

    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* Find(int64_t id) const;

    static std::string UriOf(int64_t id);
    // The id in a "content://media/external/images/media/<id>" address, or none.
    static std::optional<int64_t> IdOf(std::string_view uri);
    static constexpr const char* kCollectionUri = "content://media/external/images/media";
    // The column names the media columns class holds.
    static constexpr const char* kDisplayName = "_display_name";
    static constexpr const char* kMimeType = "mime_type";
    static constexpr const char* kRelativePath = "relative_path";
    static constexpr const char* kIsPending = "is_pending";

  private:
    struct Stream {
        int64_t entry = 0;
        std::FILE* file = nullptr;
        bool failed = false;
    };

    Entry* FindEntry(int64_t id);
    Stream& StreamOf(int64_t stream);
    void PublishIfReady(Entry& entry);

    std::filesystem::path pictures_folder_;
    std::vector<Entry> entries_;
    std::map<int64_t, Stream> streams_;
    int64_t next_id_ = 1;
    int64_t next_stream_ = 1;
};

}  // namespace engine
