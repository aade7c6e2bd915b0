#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace engine {

class Engine;
class AudioSource;
class AudioListener;

// What one playing voice does now.
struct VoiceInfo {
    Ref<AudioSource> source;
    Ref<AudioClip> clip;
    // volume × scale × roll-off × mixer group × listener volume; 0 while held or muted.
    float gain = 0;
    // -1 left .. 1 right.
    float pan = 0;
    // The source's pitch with the doppler shift.
    float pitch = 1;
    bool looping = false;
    bool one_shot = false;
    float volume_scale = 1;
    // Held by the source's Pause or by the listener pause.
    bool paused = false;
    // Seconds into the clip.
    double time = 0;
};

// A playback that started, for tests and logs.
struct PlayRecord {
    Ref<AudioSource> source;
    Ref<AudioClip> clip;
    bool one_shot = false;
    float volume_scale = 1;
    double real_time = 0;
};

// The engine's software mixer (48 kHz float stereo), an engine service. It keeps the voices of
// every source and, after each frame's LateUpdate, moves them on by the frame's real time and
// mixes them. With an open device the mix goes to SDL through a lock-free ring; without one
// (tests, no sound card) the voices move on all the same.
class AudioSystem {
  public:
    static constexpr int kSampleRate = 48000;
    static constexpr float kSpeedOfSound = 343.0f;

    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The current engine's service: Find never makes one, Get does; both none without an engine.
    static AudioSystem* Find();
    static AudioSystem* Get();

    // Opens the sound device (SDL; SDL_AUDIODRIVER picks the driver). False, logged, when there
    // is none: the mixer then runs without output.
    bool OpenDevice();
    void CloseDevice();
    bool DeviceOpen() const { return device_.IsOpen(); }
    const AudioDevice& device() const { return device_; }

    bool paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    float ListenerVolume() const { return listener_volume_; }
    void SetListenerVolume(float volume);
    // The listener that hears: the first enabled one, or none (then the world origin hears).
    AudioListener* listener() const;

    std::vector<VoiceInfo> Voices() const;
    std::vector<VoiceInfo> VoicesOf(const AudioSource* source) const;
    size_t VoiceCount() const { return voices_.size(); }
    // The last playbacks started, oldest first (at most 64).
    const std::deque<PlayRecord>& played() const { return played_; }

    // Mixes `frames` frames into out (2 × frames floats, overwritten), moving every voice on.
    void Render(float* out, size_t frames);
    // The frame's work: motion of the listener and the sources, then real_dt of sound.
    void Update(float real_dt);

  private:
    friend class AudioSource;
    friend class AudioListener;

    struct Voice {
        Ref<AudioSource> source;
        Ref<AudioClip> clip;
        double position = 0;  // frames into the clip
        bool loop = false;
        bool one_shot = false;
        bool finished = false;
        bool fresh = true;  // no gain yet to ramp from
        float volume_scale = 1;
        float left = 0;
        float right = 0;
    };
    struct Params {
        float gain = 0;
        float pan = 0;
        float left = 0;
        float right = 0;
        float pitch = 1;
        double step = 0;  // clip frames per output frame
        bool held = false;
    };

    // Calls from the components.
    void StartVoice(AudioSource& source, const Ref<AudioClip>& clip, bool loop, bool one_shot,
                    float volume_scale);
    void StopVoices(const AudioSource* source, bool main_only);
    bool HasVoices(const AudioSource* source) const;
    Voice* MainVoice(const AudioSource* source);
    const Voice* MainVoice(const AudioSource* source) const;
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    void AddTemporary(AudioSource* source);

    Params Compute(const Voice& v) const;
    void UpdateMotion(float real_dt);
    void MixVoice(Voice& v, const Params& p, float* out, size_t frames);
    void Sweep();

    Engine& engine_;
    AudioDevice device_;
    std::vector<Voice> voices_;
    std::vector<Ref<AudioListener>> listeners_;
    std::vector<Ref<AudioSource>> temporaries_;
    std::deque<PlayRecord> played_;
    std::vector<float> scratch_;
    double pending_frames_ = 0;
    bool paused_ = false;
    float listener_volume_ = 1;
};

}  // namespace engine
