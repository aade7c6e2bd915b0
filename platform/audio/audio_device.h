#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Stereo float frames handed from the main thread (the only writer) to the device thread (the
// only reader) without locks.
class SampleRing {
  public:
    explicit SampleRing(size_t capacity_frames);
    size_t capacity() const { return capacity_; }
    // Frames written and not yet read.
    size_t queued() const;
    // Writes up to `frames` frames; returns how many fitted.
    size_t Write(const float* stereo, size_t frames);
    // Reads `frames` frames, filling with silence past what was queued; returns frames read.
    size_t Read(float* stereo, size_t frames);

  private:
    size_t capacity_;
    std::vector<float> buffer_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> read_{0};
};

// The SDL audio device: pulls 48 kHz float stereo from a ring that the mixer fills.
class AudioDevice {
  public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // False (logged) when SDL has no audio driver or device; the game then runs silent.
    bool Open(int frequency);
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // Frames the device asks for per callback.
    int PeriodFrames() const { return period_; }
    size_t queued() const { return ring_.queued(); }
    size_t capacity() const { return ring_.capacity(); }
    // Values are clamped to [-1, 1] on the way in; returns the frames that fitted.
    size_t Write(const float* stereo, size_t frames);

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);
    SampleRing ring_;
    std::vector<float> clamped_;
    uint32_t device_ = 0;
    int period_ = 0;
    bool subsystem_ = false;
};

}  // namespace engine
