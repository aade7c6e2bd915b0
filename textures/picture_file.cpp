#include "textures/picture_file.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/gallery/gallery_image_loader.h"
#include "platform/render/texture_loader.h"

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

// What a finished decode of `path` at `side` gives, remembered for Load as a decode there would be.
Loaded Remember(const std::pair<std::string, int>& key, bool ok, engine::ImageCodec::Image image,
                engine::ImageCodec::FileStamp read, Loaded loaded) {
    auto& in_use = InUse();
    std::erase_if(in_use, [](const auto& entry) {
        return entry.second.error.empty() && entry.second.image.expired();
    });
    if (!ok) {
        if (const auto now = engine::ImageCodec::StampOf(key.first))
            in_use[key] = {*now, {}, loaded.error, loaded.refused};
        return loaded;
    }
    loaded.image = std::make_shared<const engine::ImageCodec::Image>(std::move(image));
    in_use[key] = {read, loaded.image, {}, false};
    return loaded;
}

// The pixels of an unchanged file that someone holds, or why it did not load.
std::optional<Loaded> Known(const std::pair<std::string, int>& key) {
    auto& in_use = InUse();
    const std::optional<engine::ImageCodec::FileStamp> now = engine::ImageCodec::StampOf(key.first);
    if (auto found = in_use.find(key);
        now && found != in_use.end() && found->second.stamp == *now) {
        if (!found->second.error.empty())
            return Loaded{nullptr, found->second.error, found->second.refused, false};
        if (auto image = found->second.image.lock())
            return Loaded{std::move(image), {}, false, false};
    }
    return std::nullopt;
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
    const auto key = std::make_pair(path, maxSide >= 1 ? maxSide : kMaxStoredSide);
    if (std::optional<Loaded> known = Known(key))
        return std::move(*known);
    Loaded loaded;
    engine::ImageCodec::Image image;
    engine::ImageCodec::FileStamp read;
    const bool ok = engine::ImageCodec::DecodeFile(path, key.second, false, &image, &loaded.error,
                                                   &read, &loaded.refused);
    return Remember(key, ok, std::move(image), read, std::move(loaded));
}

struct AsyncLoad::State {
    std::pair<std::string, int> key;
    std::shared_ptr<engine::PictureDecodeOperation> decode;
    std::optional<Loaded> result;
};

std::shared_ptr<engine::AsyncOperation> AsyncLoad::operation() const {
    if (state_->result)
        return nullptr;
    return state_->decode;
}

const Loaded& AsyncLoad::Result() {
    State& s = *state_;
    if (!s.result) {
        engine::PictureDecodeOperation& op = *s.decode;
        Loaded loaded;
        loaded.error = op.error();
        loaded.refused = op.refused();
        s.result = Remember(s.key, op.ok(), std::move(op.image()), op.stamp(), std::move(loaded));
    }
    return *s.result;
}

AsyncLoad LoadAsync(const std::string& path, int maxSide) {
    auto state = std::make_shared<AsyncLoad::State>();
    state->key = std::make_pair(path, maxSide >= 1 ? maxSide : kMaxStoredSide);
    engine::PictureDecodes* decodes = engine::PictureDecodes::Current();
    if (std::optional<Loaded> known = Known(state->key))
        state->result = std::move(*known);
    else if (!decodes)
        state->result = Load(path, maxSide);
    else
        state->decode = decodes->DecodeFileAsync(path, state->key.second, false);
    return AsyncLoad(std::move(state));
}

engine::Texture2D* MakeTexture(const engine::ImageCodec::Image& image, const std::string& name,
                               bool mipChain, bool markNonReadable) {
    return engine::GalleryImageLoader::MakeTexture(image, name, markNonReadable, mipChain, false);
}

}  // namespace game::PictureFile
