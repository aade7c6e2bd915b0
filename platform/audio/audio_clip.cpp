#include "platform/audio/audio_clip.h"

#include <system_error>

#include "platform/audio/wav_codec.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/asset_database.h"
#include "platform/data/type_registry.h"

namespace engine {

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples) {
    if (channels != 1 && channels != 2) {
        Log::Error("AudioClip '" + name + "': " + std::to_string(channels) +
                   " channels (mono or stereo only)");
        return nullptr;
    }
    if (frequency <= 0 || frequency > kWavMaxFrequency) {
        Log::Error("AudioClip '" + name + "': sample rate " + std::to_string(frequency) +
                   " is out of range");
        return nullptr;
    }
    const size_t frames = samples.size() / channels;
    if (frames == 0 || samples.size() % channels != 0) {
        Log::Error("AudioClip '" + name + "': " + std::to_string(samples.size()) +
                   " samples are no whole number of frames");
        return nullptr;
    }
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->SetName(std::move(name));
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->frames_ = frames;
    clip->data_ = std::move(samples);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string name) {
    WavData wav;
    std::string error;
    if (!DecodeWav(bytes, &wav, &error)) {
        Log::Error(name + ": not a playable WAV file: " + error);
        return nullptr;
    }
    return Create(std::move(name), wav.channels, wav.frequency, std::move(wav.samples));
}

std::unique_ptr<AudioClip> AudioClip::LoadWavFile(const std::filesystem::path& file,
                                                  std::string name) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // If the size can't be read, the value is meaningless, so the check is skipped and the read
    // below reports the reason. A file of exactly the limit passes.
    if (!ec && size > kMaxWavFileBytes) {
        Log::Error(name + ": refused, the file is " + std::to_string(size) + " bytes");
        return nullptr;
    }
    std::string error;
    std::optional<std::string> bytes = ReadFileBytes(file, &error);
    if (!bytes) {
        Log::Error(name + ": " + error);
        return nullptr;
    }
    return FromWav(*bytes, std::move(name));
}

namespace {
std::unique_ptr<Object> LoadWavAsset(const std::filesystem::path& file,
                                     const std::string& relative) {
    std::unique_ptr<AudioClip> clip = AudioClip::LoadWavFile(file, relative);
    if (clip)
        clip->SetName(std::filesystem::path(relative).stem().string());
    return std::unique_ptr<Object>(std::move(clip));
}
// Every asset database reads sounds once this library is loaded.
const bool default_loader_registered = [] {
    AssetDatabase::AddDefaultLoader(".wav", LoadWavAsset);
    return true;
}();
}  // namespace

void RegisterAudioLoaders(AssetDatabase& db) {
    db.AddLoader(".wav", LoadWavAsset);
}

bool FieldCodec<Ref<AudioClip>>::Read(const Json& j, Ref<AudioClip>& out, ReadContext& ctx) {
    // The callback fills the field through this pointer, so the field must not move before it has
    // run. An object of another type casts to null and leaves the reference empty.
    Ref<AudioClip>* slot = &out;
    return ctx.RequestObject(j, WantOf<AudioClip>(), [slot](Object* o) {
        *slot = Ref<AudioClip>(dynamic_cast<AudioClip*>(o));
    });
}

}  // namespace engine
