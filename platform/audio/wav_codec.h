#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// PCM frames of a WAV file as floats in [-1, 1], channels interleaved.
struct WavData {
    int channels = 0;
    int frequency = 0;
    std::vector<float> samples;
    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Limits a decoded file must keep.
inline constexpr int kWavMaxFrequency = 384000;
inline constexpr size_t kWavMaxSamples = size_t{1} << 26;

// Decodes a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits, or 32-bit float, mono or stereo
// (plain or extensible format). False with *error set for a damaged, truncated or unsupported file.
bool DecodeWav(std::string_view bytes, WavData* out, std::string* error);

// A 16-bit PCM WAV file of the interleaved samples (clamped to [-1, 1]).
std::string EncodeWavPcm16(const float* samples, size_t frames, int channels, int frequency);

}  // namespace engine
