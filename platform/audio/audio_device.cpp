#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/log.h"

namespace engine {

namespace {
// Half a second of sound at most waits for the device.
constexpr size_t kRingFrames = 24000;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA prints its own lines for each device SDL tries; the game's one
// warning says it all. SDL loads libasound itself, so its error handler is set here through the
// same library, which then stays loaded so that the handler stays in place.
void QuietenAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
        if (!alsa)
            return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&IgnoreAlsaError);
        return true;
    }();
    (void)done;
}
}  // namespace

SampleRing::SampleRing(size_t capacity_frames)
    : capacity_(capacity_frames), buffer_(capacity_frames * 2) {}

size_t SampleRing::queued() const {
    return static_cast<size_t>(written_.load(std::memory_order_acquire) -
                               read_.load(std::memory_order_acquire));
}

// The counters keep growing and are reduced modulo the capacity just for indexing, so w - r is the
// fill level and a full ring differs from an empty one. With capacity 4, w = 4 and r = 2, two
// frames fit and land in slots 0 and 1.
size_t SampleRing::Write(const float* stereo, size_t frames) {
    const uint64_t w = written_.load(std::memory_order_relaxed);
    // Pairs with the release in Read: a slot counts as free once the reader has finished copying
    // it out.
    const uint64_t r = read_.load(std::memory_order_acquire);
    const size_t n = std::min(frames, capacity_ - static_cast<size_t>(w - r));
    for (size_t i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>((w + i) % capacity_) * 2;
        buffer_[at] = stereo[2 * i];
        buffer_[at + 1] = stereo[2 * i + 1];
    }
    // Published after the copy, so a reader that sees the new count also sees the samples.
    written_.store(w + n, std::memory_order_release);
    return n;
}

size_t SampleRing::Read(float* stereo, size_t frames) {
    const uint64_t r = read_.load(std::memory_order_relaxed);
    const uint64_t w = written_.load(std::memory_order_acquire);
    const size_t n = std::min(frames, static_cast<size_t>(w - r));
    for (size_t i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>((r + i) % capacity_) * 2;
        stereo[2 * i] = buffer_[at];
        stereo[2 * i + 1] = buffer_[at + 1];
    }
    // SDL expects the callback to fill its whole buffer; anything left alone would be heard as
    // noise.
    std::fill(stereo + 2 * n, stereo + 2 * frames, 0.0f);
    read_.store(r + n, std::memory_order_release);
    return n;
}

AudioDevice::AudioDevice() : ring_(kRingFrames) {}

AudioDevice::~AudioDevice() {
    Close();
}

bool AudioDevice::Open(int frequency) {
    if (device_)
        return true;
    // Has to come before SDL starts its audio, because the devices are probed from there on.
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no sound (") + SDL_GetError() + ")");
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    // SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Warning(std::string("Audio: no sound device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    // SDL may settle on another buffer size than the 1024 frames asked for.
    period_ = have.samples > 0 ? have.samples : want.samples;
    Log::Info(std::string("Audio: playing through ") + SDL_GetCurrentAudioDriver());
    // SDL opens a device paused; the callback starts running here.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::Close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

size_t AudioDevice::Write(const float* stereo, size_t frames) {
    clamped_.resize(frames * 2);
    // NaN is unequal to itself and becomes silence, since std::clamp would let it through.
    for (size_t i = 0; i < frames * 2; ++i)
        clamped_[i] = stereo[i] == stereo[i] ? std::clamp(stereo[i], -1.0f, 1.0f) : 0.0f;
    return ring_.Write(clamped_.data(), frames);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const size_t frames = static_cast<size_t>(bytes) / (2 * sizeof(float));
    float* out = reinterpret_cast<float*>(stream);
    // What the ring lacks plays as silence.
    device->ring_.Read(out, frames);
}

}  // namespace engine
