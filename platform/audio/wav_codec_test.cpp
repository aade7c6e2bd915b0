/*
 * Checks the WAV codec against files built in memory. A WavLayout describes one file, Build turns
 * it into bytes, and each case bends a field or two of an otherwise valid layout. One table holds
 * layouts that must decode to known samples, another holds files that must be refused with a
 * telling message. A last test sends samples through the encoder and back.
 */
#include "platform/audio/wav_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

// Takes 32 bits and keeps the low 16, so U32 can be made of two calls, low half first.
void U16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void U32(std::string& s, uint32_t v) {
    U16(s, v & 0xFFFF);
    U16(s, v >> 16);
}

// The parts of a WAV file a case may bend.
struct WavLayout {
    // The defaults describe a valid mono 16-bit PCM file at 48000 Hz, lacking only samples.
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    int block = -1;  // -1: channels × bits / 8
    std::string payload;
    int64_t data_size = -1;  // -1: the payload's size
    uint32_t fmt_size = 16;
    bool extensible = false;
    uint16_t sub_format = 1;
    std::string before_data;  // extra chunks
    bool with_fmt = true;
    bool with_data = true;
};

// Writes the layout as it stands, without checking it, so that broken sizes and fields reach the
// decoder.
std::string Build(const WavLayout& w) {
    std::string body = "WAVE";
    if (w.with_fmt) {
        std::string fmt;
        U16(fmt, w.extensible ? 0xFFFE : w.format);
        U16(fmt, w.channels);
        U32(fmt, w.rate);
        const uint16_t block =
            static_cast<uint16_t>(w.block >= 0 ? w.block : w.channels * w.bits / 8);
        U32(fmt, w.rate * block);
        U16(fmt, block);
        U16(fmt, w.bits);
        if (w.extensible) {
            // The extension's size: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format.
            // With the 16 bytes before it and this field itself, the chunk comes to 40, the least
            // the decoder takes.
            U16(fmt, 22);
            U16(fmt, w.bits);
            U32(fmt, 0);
            U16(fmt, w.sub_format);
            // Fills up the 16-byte sub-format; the decoder reads only the two bytes before this.
            fmt += std::string(14, '\x01');
        }
        // fmt_size counts only when extensible is false. The resize then cuts or pads the fields
        // to match it: 14 drops the bit depth, 18 adds two zero bytes.
        const uint32_t size = w.extensible ? static_cast<uint32_t>(fmt.size()) : w.fmt_size;
        fmt.resize(size, '\0');
        body += "fmt ";
        U32(body, size);
        body += fmt;
    }
    // Goes in raw, so the case must supply the chunk's id, size and any pad byte itself.
    body += w.before_data;
    if (w.with_data) {
        body += "data";
        // A data_size set by the case may disagree with the payload, which is how a false promise
        // of bytes is made.
        U32(body, static_cast<uint32_t>(w.data_size >= 0 ? w.data_size : w.payload.size()));
        body += w.payload;
    }
    std::string file = "RIFF";
    U32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Copies the bits of each float unchanged, so NaN and the infinities reach the decoder as they
// are.
std::string Floats(std::initializer_list<float> values) {
    std::string s;
    for (float f : values) {
        char raw[4];
        std::memcpy(raw, &f, 4);
        s.append(raw, 4);
    }
    return s;
}

TEST(WavCodec, DecodesEverySupportedLayout) {
    struct Case {
        const char* name;
        WavLayout layout;
        std::vector<float> expected;
    };
    WavLayout pcm8;
    pcm8.bits = 8;
    // 0x80 is the midpoint 128 and so silence; 0xC0 is 192, giving 64 / 128 = 0.5; 0x00 gives -1.
    pcm8.payload = Bytes({0x80, 0xC0, 0x00});
    WavLayout pcm16;
    pcm16.channels = 2;
    // Two stereo frames, low byte first: 0x8000 is -32768 and gives -1, 0x7FFF gives 32767 /
    // 32768, 0x4000 gives 0.5.
    pcm16.payload = Bytes({0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x00, 0x00});
    WavLayout pcm24;
    pcm24.bits = 24;
    pcm24.rate = 44100;
    // 0x800000 tests the sign extension and gives -1; 0x400000 is 4194304 / 8388608 = 0.5.
    pcm24.payload = Bytes({0x00, 0x00, 0x80, 0x00, 0x00, 0x40});
    WavLayout pcm32;
    pcm32.bits = 32;
    // 0x80000000 gives -1, and 0xC0000000 is -2^30, which over 2^31 gives -0.5.
    pcm32.payload = Bytes({0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0});
    WavLayout float32;
    float32.format = 3;
    float32.bits = 32;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Covers values within range, values beyond full scale on both sides, and the three non-finite
    // ones, which must come out as 0 instead of being clamped.
    float32.payload = Floats({0.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 1.5f, -3.0f,
                              kInf, -kInf, 1.0f, -1.0f});
    WavLayout extensible;
    extensible.extensible = true;
    extensible.payload = Bytes({0x00, 0x40});
    WavLayout odd_chunk;  // a chunk of odd size is padded to an even one
    // The length is passed because the text holds zero bytes, which would otherwise end it. The
    // literal is split since the letters abc are hex digits and would be read as part of the
    // escape before them. The chunk claims 3 bytes and the fourth is its padding.
    odd_chunk.before_data = std::string(
        "LIST\x03\x00\x00\x00"
        "abc\x00",
        12);
    odd_chunk.payload = Bytes({0x00, 0xC0});
    WavLayout long_fmt;
    // Two bytes more than the plain chunk, which the decoder must step over to find the data.
    long_fmt.fmt_size = 18;
    long_fmt.payload = Bytes({0x00, 0x20});

    const Case cases[] = {
        {"8-bit unsigned", pcm8, {0.0f, 0.5f, -1.0f}},
        {"16-bit stereo", pcm16, {-1.0f, 32767 / 32768.0f, 0.5f, 0.0f}},
        {"24-bit", pcm24, {-1.0f, 0.5f}},
        {"32-bit integer", pcm32, {-1.0f, -0.5f}},
        {"32-bit float: clamped, non-finite silenced",
         float32,
         {0.5f, -0.25f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f}},
        {"extensible 16-bit", extensible, {0.5f}},
        {"odd-sized chunk before the data", odd_chunk, {-0.5f}},
        {"fmt chunk with an extension", long_fmt, {0.25f}},
    };
    for (const Case& c : cases) {
        WavData wav;
        std::string error;
        // Asserted, since the samples of a failed decode are not worth comparing; the size is
        // asserted below because the loop indexes by the expected count.
        ASSERT_TRUE(DecodeWav(Build(c.layout), &wav, &error)) << c.name << ": " << error;
        EXPECT_EQ(wav.channels, c.layout.channels) << c.name;
        EXPECT_EQ(wav.frequency, static_cast<int>(c.layout.rate)) << c.name;
        ASSERT_EQ(wav.samples.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(wav.samples[i], c.expected[i], 1e-6) << c.name << " sample " << i;
    }
}

TEST(WavCodec, RefusesDamagedAndUnsupportedFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    };
    // Starts from a valid file of two mono 16-bit frames, so a refusal can only come from what
    // change does to it.
    auto with = [](auto change) {
        WavLayout w;
        w.payload = Bytes({0, 0, 0, 0});
        change(w);
        return Build(w);
    };
    const std::string good = with([](WavLayout&) {});
    // The fragment pins down which check refused the file. Without it, a case could pass because
    // some other check failed first.
    const Case cases[] = {
        {"empty", "", "too short"},
        {"header only", good.substr(0, 11), "too short"},
        {"not RIFF", "RIFX" + good.substr(4), "not a RIFF/WAVE"},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), "not a RIFF/WAVE"},
        {"no fmt", with([](WavLayout& w) { w.with_fmt = false; }), "no 'fmt '"},
        {"no data", with([](WavLayout& w) { w.with_data = false; }), "no 'data'"},
        {"fmt too short", with([](WavLayout& w) { w.fmt_size = 14; }), "'fmt ' chunk is 14"},
        {"truncated data", good.substr(0, good.size() - 1), "truncated"},
        {"data size near 4 GB", with([](WavLayout& w) { w.data_size = 0xFFFFFFF0; }), "truncated"},
        {"chunk past the end", with([](WavLayout& w) { w.before_data = "junk\xFF\xFF\xFF\x7F"; }),
         "runs past the end"},
        {"ADPCM", with([](WavLayout& w) { w.format = 2; }), "unsupported sample format 2"},
        {"12-bit", with([](WavLayout& w) {
             // 12 / 8 would make a block of 1, so a plausible 2 is set; the bit depth is refused
             // before the block size is looked at.
             w.bits = 12;
             w.block = 2;
         }),
         "12-bit PCM"},
        {"64-bit float", with([](WavLayout& w) {
             w.format = 3;
             w.bits = 64;
         }),
         "64-bit float"},
        {"no channels", with([](WavLayout& w) {
             // Keeps the block from coming out as 0, leaving the channel count as the only odd
             // field.
             w.channels = 0;
             w.block = 2;
         }),
         "channel count 0"},
        {"three channels", with([](WavLayout& w) { w.channels = 3; }), "channel count 3"},
        {"rate 0", with([](WavLayout& w) { w.rate = 0; }), "sample rate 0"},
        {"rate too high", with([](WavLayout& w) { w.rate = 10000000; }), "sample rate"},
        {"block size wrong", with([](WavLayout& w) { w.block = 3; }), "block size 3"},
        {"half a frame", with([](WavLayout& w) {
             // Three bytes in blocks of 2 leave one over.
             w.payload = Bytes({0, 0, 0});
         }),
         "whole number"},
        {"no samples", with([](WavLayout& w) { w.payload.clear(); }), "no samples"},
        {"extensible float64", with([](WavLayout& w) {
             // The format field now holds the extensible code, so a message about float proves the
             // sub-format was the one used.
             w.extensible = true;
             w.sub_format = 3;
             w.bits = 64;
         }),
         "64-bit float"},
        {"extensible cut short", with([](WavLayout& w) {
             // The code is set through format, with extensible left false, because only then does
             // Build honour fmt_size.
             w.format = 0xFFFE;
             w.fmt_size = 18;
         }),
         "sub-format"},
    };
    for (const Case& c : cases) {
        WavData wav;
        std::string error;
        // EXPECT, not ASSERT, so one wrong case does not hide the rest of the table.
        EXPECT_FALSE(DecodeWav(c.bytes, &wav, &error)) << c.name;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << ": " << error;
    }
}

TEST(WavCodec, EncodesSixteenBitThatDecodesBack) {
    const std::vector<float> in = {
        0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, std::numeric_limits<float>::infinity(), 0.25f};
    // The eight values are passed as 4 stereo frames, so the file should be the 44-byte header
    // plus 16 bytes.
    const std::string bytes = EncodeWavPcm16(in.data(), 4, 2, 44100);
    EXPECT_EQ(bytes.size(), 44u + in.size() * 2);
    WavData wav;
    std::string error;
    ASSERT_TRUE(DecodeWav(bytes, &wav, &error)) << error;
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.frequency, 44100);
    // 2.0 comes back clamped to 1, and infinity as silence.
    const std::vector<float> expected = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f, 0.0f, 0.25f};
    ASSERT_EQ(wav.samples.size(), expected.size());
    // The encoder scales by 32767 and the decoder by 32768, so 1.0 returns short by 1 / 32768,
    // just inside this tolerance.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(wav.samples[i], expected[i], 1.0 / 32767) << i;
}

}  // namespace
}  // namespace engine
