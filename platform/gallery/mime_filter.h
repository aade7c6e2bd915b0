#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// Which picture files a pick's MIME filter takes, by file name extension (any case): "image/*"
// (and an empty or "*/*" filter) takes .png, .jpg and .jpeg; "image/png" takes .png;
// "image/jpeg" takes .jpg and .jpeg; any other filter takes nothing, as the decoder reads no
// other kind.
namespace MimeFilter {
bool Accepts(std::string_view mime, const std::filesystem::path& file);
}

}  // namespace engine
