/*
 * Reads one folder in a single pass, splitting its entries into subfolders and pictures the MIME
 * filter accepts, then sorts both lists with the same natural name order. Errors from reading the
 * folder end up as text in the result, next to whatever was listed before them.
 */
#include "platform/gallery/picture_folder.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "platform/gallery/mime_filter.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Letter case aside, and runs of digits by their value ("foto2" before "foto10"); names that
// only differ in case or leading zeros keep a fixed order by their bytes.
int CompareNatural(const std::string& x, const std::string& y) {
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        const auto a = static_cast<unsigned char>(x[i]), b = static_cast<unsigned char>(y[j]);
        if (std::isdigit(a) && std::isdigit(b)) {
            size_t ei = i, ej = j;
            while (ei < x.size() && std::isdigit(static_cast<unsigned char>(x[ei])))
                ++ei;
            while (ej < y.size() && std::isdigit(static_cast<unsigned char>(y[ej])))
                ++ej;
            // Leading zeros are skipped but the last digit stays, so "000" is compared as "0".
            size_t si = i, sj = j;
            while (si + 1 < ei && x[si] == '0')
                ++si;
            while (sj + 1 < ej && y[sj] == '0')
                ++sj;
            // With the zeros gone the longer run is the larger number ("10" after "9"); runs of
            // equal length compare digit by digit. Nothing is converted, so long runs can't
            // overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (const int c = x.compare(si, ei - si, y, sj, ej - sj); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(a), lb = std::tolower(b);
        if (la != lb)
            return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < x.size() || j < y.size())
        return i < x.size() ? 1 : -1;
    // Reached by names equal so far, such as "IMG_002.jpg" and "IMG_2.jpg"; the bytes put the
    // first one ahead.
    return x.compare(y);
}

bool NameBefore(const fs::path& a, const fs::path& b) {
    return CompareNatural(a.filename().string(), b.filename().string()) < 0;
}

}  // namespace

PictureFolder PictureFolder::List(const fs::path& folder, std::string_view mime) {
    PictureFolder out;
    out.folder = folder;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        out.error = ec.message();
        return out;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = it->path();
        if (path.filename().string().starts_with('.'))
            continue;
        // Kept apart from ec, so an entry whose type can't be read is left out without ending the
        // listing.
        std::error_code kind;
        if (it->is_directory(kind))
            out.folders.push_back(path);
        else if (it->is_regular_file(kind) && MimeFilter::Accepts(mime, path))
            out.pictures.push_back(path);
    }
    // A failed increment makes the iterator equal to end, so the loop can finish without reaching
    // its own check.
    if (ec)
        out.error = ec.message();
    std::sort(out.folders.begin(), out.folders.end(), NameBefore);
    std::sort(out.pictures.begin(), out.pictures.end(), NameBefore);
    return out;
}

}  // namespace engine
