/*
 * Matches a file's extension against a MIME filter, lower-casing both first, so "IMAGE/PNG" takes
 * "Foto.PNG"; the file itself is not opened.
 */
#include "platform/gallery/mime_filter.h"

#include <cctype>
#include <string>

namespace engine::MimeFilter {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, which a signed char can hold,
    // hence the cast to unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool Accepts(std::string_view mime, const std::filesystem::path& file) {
    const std::string ext = Lower(file.extension().string());
    const bool png = ext == ".png";
    const bool jpeg = ext == ".jpg" || ext == ".jpeg";
    const std::string type = Lower(mime);
    if (type.empty() || type == "*/*" || type == "image/*")
        return png || jpeg;
    if (type == "image/png")
        return png;
    if (type == "image/jpeg" || type == "image/jpg")
        return jpeg;
    return false;
}

}  // namespace engine::MimeFilter
