/*
 * Reads a picture file whole and turns its bytes into a texture; a failed read throws, while a
 * failed decode gives null.
 */
#include "textures/picture_file.h"

#include <stdexcept>

#include "platform/core/files.h"

namespace game::PictureFile {

std::string ReadAllBytes(const std::string& path) {
    std::string error;
    std::optional<std::string> bytes = engine::ReadFileBytes(path, &error);
    if (!bytes)
        throw std::runtime_error(error);
    return std::move(*bytes);
}

engine::Texture2D* Decode(const std::string& bytes, bool mipChain, bool markNonReadable) {
    auto* texture =
        engine::NewAsset<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, mipChain, false);
    std::string error;
    if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                            markNonReadable, &error)) {
        // The texture asset is made before decoding, so a failure must destroy it here or nobody
        // would hold it.
        engine::Destroy(texture);
        return nullptr;
    }
    return texture;
}

}  // namespace game::PictureFile
