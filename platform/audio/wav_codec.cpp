/*
 * Turns WAV bytes into float samples and back. Decoding first walks the chunks to find the format
 * and the data, then checks the format fields against each other and against the limits, and only
 * then sizes the output and converts. The output is therefore untouched when a file is refused.
 * Encoding writes a fixed 44-byte header and 16-bit samples that the decoder accepts.
 */
#include "platform/audio/wav_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Builds the value byte by byte, low byte first, so neither the host's byte order nor the
// pointer's alignment matters.
uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before the shift; a top byte of 0x80 or more would otherwise be shifted
// into the sign bit of an int.
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Returns false so that a check can report and leave in one statement; a null error just drops the
// text.
bool Fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

// Reads bits / 8 bytes at p. The caller has already limited format and bits to the supported
// pairs, so the default case below means 32-bit integers.
float Sample(const unsigned char* p, uint16_t format, int bits) {
    if (format == kFormatFloat) {
        float f;
        uint32_t raw = U32(p);
        std::memcpy(&f, &raw, sizeof f);
        // Loud or broken files must not reach the mixer beyond full scale.
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
        // 8-bit samples are unsigned with silence at 128: 192 gives 64 / 128 = 0.5, and 0 gives
        // -1.
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(U16(p)) / 32768.0f;
        case 24: {
            int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
            // Carries the sign of bit 23 into the full int: 0x800000 becomes 8388608 - 16777216 =
            // -8388608, which scales to -1.
            if (v & 0x800000)
                v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default:
            // Divided as a double, which holds every 32-bit integer exactly, so rounding happens
            // once, in the cast to float.
            return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
}

}  // namespace

bool DecodeWav(std::string_view bytes, WavData* out, std::string* error) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12)
        return Fail(error, "too short for a WAV header");
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");

    const unsigned char* fmt = nullptr;
    size_t fmt_size = 0;
    const unsigned char* pcm = nullptr;
    size_t pcm_size = 0;
    size_t at = 12;
    // The walk ends once both chunks are found, so whatever follows them is not checked. The test
    // for 8 bytes comes first because the padding step may leave at one past size; size - at below
    // can then never wrap.
    while (at + 8 <= size && !(fmt && pcm)) {
        const unsigned char* id = data + at;
        const size_t chunk = U32(data + at + 4);
        at += 8;
        const std::string name(reinterpret_cast<const char*>(id), 4);
        // Compared with what is left instead of adding chunk to at, so a huge size in the file
        // cannot overflow the sum.
        if (chunk > size - at) {
            if (name == "data")
                return Fail(error, "truncated: the data chunk promises " + std::to_string(chunk) +
                                       " bytes, " + std::to_string(size - at) + " are there");
            return Fail(error, "damaged: chunk '" + name + "' runs past the end of the file");
        }
        // The first chunk of each kind counts; a later duplicate met during the walk is stepped
        // over like an unknown chunk.
        if (name == "fmt " && !fmt) {
            fmt = data + at;
            fmt_size = chunk;
        } else if (name == "data" && !pcm) {
            pcm = data + at;
            pcm_size = chunk;
        }
        // Chunks start on even offsets: one of 3 bytes takes up 4, the pad byte not being counted
        // in its size.
        at += chunk + (chunk & 1);
    }
    if (!fmt)
        return Fail(error, "damaged: no 'fmt ' chunk");
    if (!pcm)
        return Fail(error, "damaged: no 'data' chunk");
    // The fields read below reach up to byte 16 of this chunk.
    if (fmt_size < 16)
        return Fail(error, "damaged: the 'fmt ' chunk is " + std::to_string(fmt_size) + " bytes");

    uint16_t format = U16(fmt);
    const int channels = U16(fmt + 2);
    const uint32_t frequency = U32(fmt + 4);
    const int block = U16(fmt + 12);
    const int bits = U16(fmt + 14);
    // The extensible format keeps its real sample format in the first two bytes of the sub-format
    // at offset 24. It replaces format here, so the checks below treat both kinds of file alike.
    if (format == kFormatExtensible) {
        if (fmt_size < 40)
            return Fail(error, "damaged: extensible format without its sub-format");
        format = U16(fmt + 24);
    }
    if (format != kFormatPcm && format != kFormatFloat)
        return Fail(error, "unsupported sample format " + std::to_string(format) +
                               " (integer PCM or 32-bit float only)");
    if (format == kFormatPcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "unsupported " + std::to_string(bits) + "-bit PCM");
    if (format == kFormatFloat && bits != 32)
        return Fail(error, "unsupported " + std::to_string(bits) + "-bit float");
    if (channels != 1 && channels != 2)
        return Fail(error, "unsupported channel count " + std::to_string(channels) +
                               " (mono or stereo only)");
    if (frequency == 0 || frequency > static_cast<uint32_t>(kWavMaxFrequency))
        return Fail(error, "unsupported sample rate " + std::to_string(frequency));
    // Stereo 16-bit must give 2 × 16 / 8 = 4. With channels and bits already checked, a match also
    // proves block is not zero, which the division below relies on.
    if (block != channels * bits / 8)
        return Fail(error, "damaged: block size " + std::to_string(block) + " does not fit " +
                               std::to_string(channels) + " channels of " + std::to_string(bits) +
                               " bits");
    if (pcm_size % block != 0)
        return Fail(error, "damaged: the data is not a whole number of frames");
    const size_t frames = pcm_size / block;
    if (frames == 0)
        return Fail(error, "holds no samples");
    // Checked before the resize, so the file cannot demand more memory than the limit allows.
    if (frames * channels > kWavMaxSamples)
        return Fail(error, "too long (" + std::to_string(frames) + " frames)");

    const size_t width = static_cast<size_t>(bits / 8);
    out->channels = channels;
    out->frequency = static_cast<int>(frequency);
    out->samples.resize(frames * channels);
    // The loop reads samples.size() × width bytes, which equals frames × block and so exactly the
    // data chunk.
    for (size_t i = 0; i < out->samples.size(); ++i)
        out->samples[i] = Sample(pcm + i * width, format, bits);
    return true;
}

// Writes a plain PCM header followed by the samples; samples must hold frames × channels floats.
std::string EncodeWavPcm16(const float* samples, size_t frames, int channels, int frequency) {
    const uint32_t data_size = static_cast<uint32_t>(frames * channels * 2);
    std::string s;
    s.reserve(44 + data_size);
    s += "RIFF";
    // The RIFF size leaves out its own 8 bytes of id and size, hence 44 - 8 = 36 plus the data.
    PutU32(s, 36 + data_size);
    s += "WAVEfmt ";
    PutU32(s, 16);
    PutU16(s, kFormatPcm);
    PutU16(s, static_cast<uint16_t>(channels));
    PutU32(s, static_cast<uint32_t>(frequency));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(s, static_cast<uint32_t>(frequency * channels * 2));
    PutU16(s, static_cast<uint16_t>(channels * 2));
    PutU16(s, 16);
    s += "data";
    PutU32(s, data_size);
    for (size_t i = 0; i < frames * channels; ++i) {
        // Infinity turns into silence, not full scale, the same as when decoding floats. NaN must
        // be caught before lrint, which has no valid result for it.
        const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps +1 within int16_t. Decoding divides by 32768, so 1.0 comes back
        // as about 0.99997.
        PutU16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(x * 32767.0f))));
    }
    return s;
}

}  // namespace engine
