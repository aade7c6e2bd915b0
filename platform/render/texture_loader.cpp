#include "platform/render/texture_loader.h"

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/object_builder.h"
#include "platform/data/type_registry.h"
#include "platform/render/encode_workers.h"
#include "platform/render/image_codec.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

struct ImportSettings {
    bool readable = false;
    bool mipmaps = true;
    bool linear = false;
    TextureFormat format = TextureFormat::RGBA32;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    // These strings are the keys in the sidecar files, so renaming one breaks files already
    // written.
    static void Fields(TypeBuilder<ImportSettings>& t) {
        t.Field("readable", &ImportSettings::readable);
        t.Field("mipmaps", &ImportSettings::mipmaps);
        t.Field("linear", &ImportSettings::linear);
        t.Field("format", &ImportSettings::format);
        t.Field("filterMode", &ImportSettings::filterMode);
        t.Field("wrapMode", &ImportSettings::wrapMode);
    }
};

}  // namespace

std::unique_ptr<Texture2D> LoadTextureFile(const std::filesystem::path& file,
                                           const std::string& shown) {
    ImportSettings settings;
    std::filesystem::path sidecar = file;
    sidecar += ".json";
    std::error_code ec;
    if (std::filesystem::exists(sidecar, ec)) {
        std::string error;
        std::optional<Json> doc = ReadJsonFile(sidecar, shown + ".json", &error);
        if (!doc) {
            Log::Error(error);
            return nullptr;
        }
        ReadContext ctx(shown + ".json", "texture settings");
        FieldCodec<ImportSettings>::Read(*doc, settings, ctx);
    }
    std::string error;
    // An assets folder can be any folder (--assets): its pictures get the limits of any other.
    std::optional<std::string> bytes = ImageCodec::ReadFile(file, &error);
    if (!bytes) {
        Log::Error(shown + ": " + error);
        return nullptr;
    }
    auto texture =
        std::make_unique<Texture2D>(2, 2, settings.format, settings.mipmaps, settings.linear);
    texture->SetName(file.stem().string());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    if (!texture->LoadImage(std::span<const uint8_t>(data, bytes->size()), !settings.readable)) {
        Log::Error(shown + ": the picture could not be decoded");
        return nullptr;
    }
    texture->SetFilterMode(settings.filterMode);
    texture->SetWrapMode(settings.wrapMode);
    return texture;
}

namespace {
// Every asset database decodes pictures once this library is loaded.
const bool default_loaders_registered = [] {
    for (const char* extension : {".png", ".jpg", ".jpeg"})
        AssetDatabase::AddDefaultLoader(extension, LoadTextureFile);
    return true;
}();
}  // namespace

void RegisterTextureLoaders(AssetDatabase& database) {
    auto loader = [](const std::filesystem::path& file,
                     const std::string& relative) -> std::unique_ptr<Object> {
        // The wrapper turns the Texture2D pointer into the Object pointer that this loader
        // returns.
        return LoadTextureFile(file, relative);
    };
    for (const char* extension : {".png", ".jpg", ".jpeg"})
        database.AddLoader(extension, loader);
}

// One decode: the worker fills in the operation's results, then sets its end; the main thread
// reads them only after that.
struct PictureDecodes::Job {
    std::shared_ptr<PictureDecodeOperation> operation;
    std::filesystem::path file;
    int longest_side = 0;
    bool linear = false;
    JobEnd end;

    void Run() {
        PictureDecodeOperation& op = *operation;
        op.ok_ = ImageCodec::DecodeFile(file, longest_side, linear, &op.image_, &op.error_,
                                        &op.stamp_, &op.refused_);
        end.Set();
    }
    void Done() { operation->SetDone(); }
};

PictureDecodes::PictureDecodes(Engine& engine) {
    engine.input_phase.push_back([this] { FrameStart(); });
}

PictureDecodes::~PictureDecodes() {
    WaitForDecodes();
}

PictureDecodes* PictureDecodes::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<PictureDecodes>() : nullptr;
}

std::shared_ptr<PictureDecodeOperation> PictureDecodes::DecodeFileAsync(std::filesystem::path file,
                                                                        int longest_side,
                                                                        bool linear) {
    auto job = std::make_shared<Job>();
    job->operation = std::make_shared<PictureDecodeOperation>();
    job->file = std::move(file);
    job->longest_side = longest_side;
    job->linear = linear;
    jobs_.Post(job);
    return job->operation;
}

void PictureDecodes::WaitForDecodes() {
    jobs_.WaitAll();
}

void PictureDecodes::FrameStart() {
    jobs_.FrameStart();
}

}  // namespace engine
