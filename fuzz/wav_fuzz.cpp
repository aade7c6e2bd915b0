// WAV decoding of a sound file.

#include <cmath>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/audio/wav_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::WavData wav;
    std::string error;
    if (engine::DecodeWav(engine::fuzz::Bytes(data, size), &wav, &error)) {
        for (float sample : wav.samples) {
            if (!(sample >= -1.0f && sample <= 1.0f))
                std::abort();  // decoded samples keep the range the format promises
        }
    }
    return 0;
}
