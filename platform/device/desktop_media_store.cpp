#include "platform/device/desktop_media_store.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/core/files.h"
#include "platform/device/java_runtime.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The first match wins, which matters because Insert keeps the caller's columns as given,
// duplicates included. The result points into the columns and lasts only until they change.
const MediaValue* Column(const MediaColumns& columns, std::string_view key) {
    for (const auto& [name, value] : columns)
        if (name == key)
            return &value;
    return nullptr;
}

// An absent column and a numeric one both give "", so callers cannot tell them from an empty
// string.
std::string StringColumn(const MediaColumns& columns, std::string_view key) {
    const MediaValue* v = Column(columns, key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string();
}

// An Integer or a Long column as a number; none when absent or a String.
std::optional<int64_t> NumberColumn(const MediaColumns& columns, std::string_view key) {
    const MediaValue* v = Column(columns, key);
    if (!v)
        return std::nullopt;
    if (const int32_t* i = std::get_if<int32_t>(v))
        return *i;
    if (const int64_t* l = std::get_if<int64_t>(v))
        return *l;
    return std::nullopt;
}

// Replacing happens in place, so a column keeps its position; a new key goes to the end.
void Put(MediaColumns& columns, const std::string& key, const MediaValue& value) {
    for (auto& [name, old] : columns) {
        if (name == key) {
            old = value;
            return;
        }
    }
    columns.emplace_back(key, value);
}

// "Pictures/<album>/..." as a folder under the pictures folder; every part a plain name.
fs::path AlbumFolder(const fs::path& pictures, const std::string& relative) {
    std::string path = relative;
    // Trailing slashes go first, so "Pictures/Trips/" does not end in an empty part.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets an empty path still yield one empty part, which the check of parts[0] refuses.
    // For "Pictures/Trips" (14 characters) start runs 0, 9, 15 and the loop ends.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty() || parts[0] != "Pictures")
        throw JavaError("IllegalArgumentException: Primary directory of '" + relative +
                        "' not allowed for content://media/external/images/media; allowed "
                        "directories are [Pictures]");
    fs::path folder = pictures;
    for (size_t i = 1; i < parts.size(); ++i) {
        // Each part is checked before it is appended, since a part such as ".." would lead out of
        // the pictures folder.
        if (!IsSafeFileName(parts[i]))
            throw JavaError("IllegalArgumentException: Invalid path '" + relative + "'");
        folder /= parts[i];
    }
    return folder;
}

// "Photo.png" as "Photo (n).png".
std::string Numbered(const std::string& name, int n) {
    if (n == 0)
        return name;
    const size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    // A leading dot does not begin an extension: ".hidden" becomes ".hidden (1)". Otherwise the
    // last dot counts, so "a.tar.gz" with n = 2 gives "a.tar (2).gz".
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// ".pending-<pid>-<id>-": the start of an entry's staging file, unique across processes.
std::string StagingPrefix(int64_t id) {
    return ".pending-" + std::to_string(::getpid()) + "-" + std::to_string(id) + "-";
}

// The pid in a staging file's name ".pending-<pid>-<id>-<display name>", or none.
std::optional<long> StagingOwner(std::string_view name) {
    constexpr std::string_view kStart = ".pending-";
    if (name.substr(0, kStart.size()) != kStart)
        return std::nullopt;
    name.remove_prefix(kStart.size());
    const size_t pid_end = name.find('-');
    if (pid_end == std::string_view::npos)
        return std::nullopt;
    const size_t id_end = name.find('-', pid_end + 1);
    if (id_end == std::string_view::npos || id_end + 1 == name.size())
        return std::nullopt;
    const std::string_view id = name.substr(pid_end + 1, id_end - pid_end - 1);
    if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return ProcessIdText(name.substr(0, pid_end));
}

}  // namespace

DesktopMediaStore::DesktopMediaStore(fs::path pictures_folder)
    : pictures_folder_(std::move(pictures_folder)) {}

DesktopMediaStore::~DesktopMediaStore() {
    // Closes the files without publishing, so an unpublished entry whose stream is still open
    // keeps its staging file.
    for (auto& [id, stream] : streams_)
        std::fclose(stream.file);
}

std::string DesktopMediaStore::UriOf(int64_t id) {
    return std::string(kCollectionUri) + "/" + std::to_string(id);
}

std::optional<int64_t> DesktopMediaStore::IdOf(std::string_view uri) {
    const std::string_view prefix = std::string_view(kCollectionUri);
    // The size test comes first: it keeps the index of the slash in range and demands at least one
    // character after it.
    if (uri.size() <= prefix.size() + 1 || uri.substr(0, prefix.size()) != prefix ||
        uri[prefix.size()] != '/')
        return std::nullopt;
    const std::string_view digits = uri.substr(prefix.size() + 1);
    int64_t id = 0;
    // The whole rest must be one number that fits: "12" gives 12, while "12a" stops early and
    // gives none. from_chars accepts a minus sign, so the id is also tested against 0; ids start
    // at 1.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc() || end != digits.data() + digits.size() || id <= 0)
        return std::nullopt;
    return id;
}

std::optional<int64_t> DesktopMediaStore::Insert(const MediaColumns& values, int api_level,
                                                 bool may_write) {
    if (fail_insert)
        return std::nullopt;
    const std::string name = StringColumn(values, kDisplayName);
    if (!IsSafeFileName(name))
        throw JavaError("IllegalArgumentException: Invalid display name '" + name + "'");
    if (!StringColumn(values, kMimeType).starts_with("image/"))
        throw JavaError("IllegalArgumentException: MIME type '" + StringColumn(values, kMimeType) +
                        "' is not an image");
    Entry entry;
    if (api_level >= 29) {
        const std::string relative = StringColumn(values, kRelativePath);
        entry.folder = AlbumFolder(pictures_folder_, relative.empty() ? "Pictures" : relative);
        entry.pending = NumberColumn(values, kIsPending).value_or(0) != 0;
    } else {
        if (Column(values, kRelativePath) || Column(values, kIsPending))
            throw JavaError("IllegalArgumentException: Unknown column in insert below API 29");
        if (!may_write)
            throw JavaError(
                "SecurityException: Permission Denial: writing the media store requires "
                "android.permission.WRITE_EXTERNAL_STORAGE");
        entry.folder = pictures_folder_;
    }
    // What saves killed part way left behind.
    RemoveFilesOfEndedProcesses(entry.folder, StagingOwner);
    entry.id = next_id_++;
    entry.columns = values;
    entry.file = entry.folder / (StagingPrefix(entry.id) + name);
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

// The pointer is good only until entries_ gains or loses an element.
DesktopMediaStore::Entry* DesktopMediaStore::FindEntry(int64_t id) {
    for (Entry& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

const DesktopMediaStore::Entry* DesktopMediaStore::Find(int64_t id) const {
    return const_cast<DesktopMediaStore*>(this)->FindEntry(id);
}

int DesktopMediaStore::Update(int64_t id, const MediaColumns& values) {
    Entry* entry = FindEntry(id);
    if (!entry)
        return 0;
    for (const auto& [key, value] : values) {
        // The published name is the store's own.
        if (key == kDisplayName && entry->published)
            continue;
        Put(entry->columns, key, value);
    }
    // An update without a numeric is_pending leaves the flag as it was.
    if (const std::optional<int64_t> pending = NumberColumn(values, kIsPending))
        entry->pending = *pending != 0;
    // This may throw; the new columns and the flag are then already in place.
    PublishIfReady(*entry);
    return 1;
}

int DesktopMediaStore::Delete(int64_t id) {
    Entry* entry = FindEntry(id);
    if (!entry)
        return 0;
    // The entry's streams are closed and dropped first; a later Write to one throws "Stream
    // Closed" and a later Close does nothing.
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (it->second.entry == id) {
            std::fclose(it->second.file);
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
    // The error is ignored, as an entry that was never opened has no file to remove.
    std::error_code ec;
    fs::remove(entry->file, ec);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    return 1;
}

std::optional<int64_t> DesktopMediaStore::OpenOutputStream(int64_t id) {
    Entry* entry = FindEntry(id);
    if (!entry)
        throw JavaError("FileNotFoundException: No item at " + UriOf(id));
    if (fail_open_stream)
        return std::nullopt;
    std::string error;
    if (!EnsureFolder(entry->folder, &error))
        throw JavaError("FileNotFoundException: " + entry->folder.string() + ": " + error);
    // "wb" empties an existing file, so opening an entry again starts its content over. For a
    // published entry this is the published file itself.
    std::FILE* file = std::fopen(entry->file.c_str(), "wb");
    if (!file)
        throw JavaError("FileNotFoundException: " + entry->file.string() + ": " +
                        std::strerror(errno));
    // Cleared until Close, so an update that ends pending in mid-write does not publish half a
    // file.
    entry->written = false;
    const int64_t stream = next_stream_++;
    streams_[stream] = Stream{id, file, false};
    return stream;
}

DesktopMediaStore::Stream& DesktopMediaStore::StreamOf(int64_t stream) {
    auto it = streams_.find(stream);
    if (it == streams_.end())
        throw JavaError("IOException: Stream Closed");
    return it->second;
}

void DesktopMediaStore::Write(int64_t stream, std::span<const uint8_t> bytes) {
    Stream& s = StreamOf(stream);
    if (fail_write || std::fwrite(bytes.data(), 1, bytes.size(), s.file) != bytes.size()) {
        // The mark stays even if later writes succeed, and Close then does not count the entry as
        // written.
        s.failed = true;
        throw JavaError(fail_write ? "IOException: write failed (injected)"
                                   : std::string("IOException: ") + std::strerror(errno));
    }
}

void DesktopMediaStore::Flush(int64_t stream) {
    Stream& s = StreamOf(stream);
    // fflush must come first: it hands the buffered bytes to the system, and fsync only covers
    // what the system already has.
    if (std::fflush(s.file) != 0 || ::fsync(::fileno(s.file)) != 0) {
        s.failed = true;
        throw JavaError(std::string("IOException: ") + std::strerror(errno));
    }
}

void DesktopMediaStore::Close(int64_t stream) {
    auto it = streams_.find(stream);
    if (it == streams_.end())
        return;  // closing twice is harmless
    const Stream s = it->second;
    // The stream leaves the map before publishing, because PublishIfReady holds back while any
    // stream of the entry is listed.
    streams_.erase(it);
    // fclose writes out what is still buffered, so it can fail although every Write succeeded.
    const bool closed = std::fclose(s.file) == 0;
    Entry* entry = FindEntry(s.entry);
    if (!entry)
        return;
    entry->written = closed && !s.failed;
    // After a failed fclose written is false and this returns at once, so errno below is still the
    // one from fclose.
    PublishIfReady(*entry);
    if (!closed)
        throw JavaError(std::string("IOException: ") + std::strerror(errno));
}

void DesktopMediaStore::PublishIfReady(Entry& entry) {
    if (entry.published || entry.pending || !entry.written)
        return;
    for (const auto& [id, s] : streams_)
        if (s.entry == entry.id)
            return;
    const std::string name = StringColumn(entry.columns, kDisplayName);
    // n = 0 tries the plain name. With "Photo.png" and "Photo (1).png" taken, two links fail with
    // EEXIST and n = 2 gives "Photo (2).png". Both names lie in one folder, as a hard link cannot
    // cross file systems.
    for (int n = 0; n < 10000; ++n) {
        const fs::path target = entry.folder / Numbered(name, n);
        // link() never replaces a file, so a taken name is skipped, whoever took it.
        if (::link(entry.file.c_str(), target.c_str()) == 0) {
            ::unlink(entry.file.c_str());
            // From here Delete and a new stream act on the published file.
            entry.file = target;
            entry.published = true;
            // The column must show the name really given, number included.
            Put(entry.columns, kDisplayName, target.filename().string());
            return;
        }
        // Another number helps only when the name is taken; any other error ends the search.
        if (errno != EEXIST)
            throw JavaError("IOException: " + target.string() + ": " + std::strerror(errno));
    }
    throw JavaError("IOException: no free name for " + name);
}

}  // namespace engine
