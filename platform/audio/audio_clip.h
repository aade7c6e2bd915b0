#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"

namespace engine {

class AssetDatabase;

// A sound: PCM frames as floats, channels interleaved. Shared as an asset ("sounds/x.wav").
class AudioClip : public Object {
  public:
    // A clip of the given interleaved samples; none (logged) for a channel count other than 1 or
    // 2, a rate out of range or no whole frame.
    static std::unique_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples);
    // None (logged with the name) when the bytes are not a WAV file this engine plays.
    static std::unique_ptr<AudioClip> FromWav(std::string_view bytes, std::string name);
    static std::unique_ptr<AudioClip> LoadWavFile(const std::filesystem::path& file,
                                                  std::string name);

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Frames per channel.
    size_t samples() const { return frames_; }
    // Seconds.
    float length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }
    const std::vector<float>& data() const { return data_; }

    std::string TypeName() const override { return "AudioClip"; }

  private:
    AudioClip() = default;
    int channels_ = 1;
    int frequency_ = 48000;
    size_t frames_ = 0;
    std::vector<float> data_;
};

// Largest WAV file the loader reads.
inline constexpr uintmax_t kMaxWavFileBytes = uintmax_t{256} << 20;

// Teaches the database to load ".wav" files as clips. Scene data references to clip fields
// install it by themselves, and so does the audio service on the database current when it starts.
void RegisterAudioLoaders(AssetDatabase& db);

// Clip fields read from scene data ({"asset": "sounds/x.wav"}) make sure the database they load
// from knows WAV files first.
template <>
struct FieldCodec<Ref<AudioClip>> {
    static bool Read(const Json& j, Ref<AudioClip>& out, ReadContext& ctx);
};

}  // namespace engine
