#include "textures/picture_file.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/gallery/gallery_image_loader.h"

namespace game::PictureFile {

namespace {

struct Shared {
    engine::ImageCodec::FileStamp stamp;
    std::weak_ptr<const engine::ImageCodec::Image> image;
    // Why the file did not load, when it did not.
    std::string error;
    bool refused = false;
};

// Pictures in use, by path and side, while a component holds their pixels; files that did not
// load, until they change.
std::map<std::pair<std::string, int>, Shared>& InUse() {
    static std::map<std::pair<std::string, int>, Shared> in_use;
    return in_use;
}

}  // namespace

std::string ReadAllBytes(const std::string& path) {
    std::string error;
    std::optional<std::string> bytes = engine::ImageCodec::ReadFile(path, &error);
    if (!bytes)
        throw std::runtime_error(path + ": " + error);
    return std::move(*bytes);
}

engine::Texture2D* Decode(const std::string& bytes, bool mipChain, bool markNonReadable) {
    engine::ImageCodec::Image image;
    std::string error;
    if (!engine::ImageCodec::DecodeToFit(
            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, kMaxStoredSide, false,
            &image, &error))
        return nullptr;
    return MakeTexture(image, "", mipChain, markNonReadable);
}

Loaded Load(const std::string& path, int maxSide) {
    const int side = maxSide >= 1 ? maxSide : kMaxStoredSide;
    auto& in_use = InUse();
    const auto key = std::make_pair(path, side);
    const std::optional<engine::ImageCodec::FileStamp> now = engine::ImageCodec::StampOf(path);
    if (auto found = in_use.find(key);
        now && found != in_use.end() && found->second.stamp == *now) {
        if (!found->second.error.empty())
            return {nullptr, found->second.error, found->second.refused, false};
        if (auto image = found->second.image.lock())
            return {std::move(image), {}, false, false};
    }

    Loaded loaded;
    engine::ImageCodec::Image image;
    engine::ImageCodec::FileStamp read;
    std::erase_if(in_use, [](const auto& entry) {
        return entry.second.error.empty() && entry.second.image.expired();
    });
    if (!engine::ImageCodec::DecodeFile(path, side, false, &image, &loaded.error, &read,
                                        &loaded.refused)) {
        if (now)
            in_use[key] = {*now, {}, loaded.error, loaded.refused};
        return loaded;
    }
    loaded.image = std::make_shared<const engine::ImageCodec::Image>(std::move(image));
    in_use[key] = {read, loaded.image, {}, false};
    return loaded;
}

engine::Texture2D* MakeTexture(const engine::ImageCodec::Image& image, const std::string& name,
                               bool mipChain, bool markNonReadable) {
    return engine::GalleryImageLoader::MakeTexture(image, name, markNonReadable, mipChain, false);
}

}  // namespace game::PictureFile
